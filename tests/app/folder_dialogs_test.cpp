// The add-folder dialog and the folder browser: the chosen folder is the one opened, by a double
// click or by Enter, the modal results, what stays between showings, and their texts from the
// language file.

#include <filesystem>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "app/addfolderdlg.h"
#include "app/directoryList.h"
#include "app/fBrowser.h"
#include "app/newWiz.h"
#include "frame_fixture.h"
#include "platform/code_page.h"

namespace veil::app::testing {
namespace {

// Drives the add-folder dialog and the folder browser with clicks and keys over a small tree:
// site/a/x, site/a/y and site/b. Both dialogs hold a directory list in which the opened folder and
// the highlighted row are separate, and the opened folder is the answer. ExecModal shows a dialog
// directly and returns its result, while RunModal goes through the button that opens it. Each test
// calls Start or Create before it asks App() for a dialog, and the language test creates the forms
// again after writing new settings.
class FolderDialogsTest : public FrameTest {
  protected:
    // Only the folders are made here. Starting is left to each test, since the language test uses
    // Create instead.
    void SetUp() override {
        FrameTest::SetUp();
        for (const char* folder : {"site/a/x", "site/a/y", "site/b"})
            std::filesystem::create_directories(Folder() + folder);
    }
    std::string Site() const { return Folder() + "site"; }

    // Compares full paths, so folders of the same name at different levels are not confused. Gives
    // -1 when the folder is not on show, which includes subfolders of folders that are not open.
    static int Row(const TDirectoryListBox& list, const std::string& folder) {
        for (int row = 0; row < list.count(); ++row) {
            if (list.LineFolder(row) == folder)
                return row;
        }
        return -1;
    }
    static void DoubleClick(TDirectoryListBox& list, int row) {
        // A row of -1 has no item to click. The assertion leaves this helper and marks the test as
        // failed, but the calling test goes on.
        ASSERT_GE(row, 0);
        // The press and release of the first click, then the double click.
        const QPoint at = list.visualItemRect(list.item(row)).center();
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, at);
    }
};

TEST_F(FolderDialogsTest, TheBrowserChoosesTheOpenedFolderNotTheHighlightedOne) {
    Start();
    TfolderBrowser& browser = *App().folderBrowser();
    TDirectoryListBox& list = *browser.DirectoryListBox1;
    // With site/a open, the list holds its ancestors from "/" down, then a itself, then x and y.
    // That is why the checks below count from both ends.
    list.SetDirectory(Site() + "/a");
    const int result = ExecModal(browser, [&](QDialog&) {
        // The chain from the root down to the open folder, then its subfolders.
        EXPECT_EQ(list.LineFolder(0), "/");
        EXPECT_EQ(list.LineFolder(list.count() - 2), Site() + "/a/x");
        EXPECT_EQ(list.LineFolder(list.count() - 1), Site() + "/a/y");
        DoubleClick(list, Row(list, Site() + "/a/y"));
        EXPECT_EQ(list.Directory(), Site() + "/a/y");
        // Highlighted only, with the mouse and with the keyboard.
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                          list.visualItemRect(list.item(Row(list, Site()))).center());
        // Moves the highlight once more from the line of site, so both ways of highlighting are
        // tried before the dialog is accepted.
        QTest::keyClick(&list, Qt::Key_Up);
        EXPECT_NE(list.currentRow(), Row(list, Site() + "/a/y"));
        browser.Button1->click();
    });
    EXPECT_EQ(result, 1);
    // The opened folder can still be read after the dialog has closed, which is where a caller
    // picks it up.
    EXPECT_EQ(list.Directory(), Site() + "/a/y");
}

TEST_F(FolderDialogsTest, TheFolderComesWithoutATrailingSlashExceptTheRoot) {
    Start();
    TDirectoryListBox& list = *App().folderBrowser()->DirectoryListBox1;
    const struct {
        std::string set;
        std::string chosen;
    } cases[] = {
        {Site() + "/", Site()},
        {Site() + "//a//", Site() + "/a"},
        {"/", "/"},
        {"//", "/"},
        {Site() + "/gone/deeper", Site()},  // opens at the nearest existing ancestor
        {"/no-such-folder-here", "/"},
        {"relative/folder", "/"},
        {"", "/"},
    };
    // The cases share one list. After site/gone/deeper has opened site, "/no-such-folder-here"
    // must give "/", so a path that does not exist does not leave the previous folder open.
    for (const auto& c : cases) {
        list.SetDirectory(c.set);
        EXPECT_EQ(list.Directory(), c.chosen) << c.set;
    }
    // Opening the root's line from below gives "/".
    list.SetDirectory(Site());
    list.OpenLine(0);
    EXPECT_EQ(list.Directory(), "/");
}

TEST_F(FolderDialogsTest, AFolderReachedThroughALinkKeepsThePathThroughTheLink) {
    std::filesystem::create_directory_symlink(Site(), Folder() + "link");
    Start();
    TDirectoryListBox& list = *App().addFolder()->DirectoryListBox1;
    list.SetDirectory(Folder() + "link");
    EXPECT_EQ(list.Directory(), Folder() + "link");
    // Subfolder lines are built on the path as given. Resolving the link would turn the result
    // into site/b, and the chosen path would no longer be the one the user followed.
    list.OpenLine(Row(list, Folder() + "link/b"));
    EXPECT_EQ(list.Directory(), Folder() + "link/b");
}

TEST_F(FolderDialogsTest, CancelEscAndTheCloseBoxAnswerTwoAddOkAndEnterOne) {
    Start();
    TaddFolder& add = *App().addFolder();
    TfolderBrowser& browser = *App().folderBrowser();
    // Keys are sent to the dialog itself, not to its list, so Enter reaches the default button
    // here. The next test covers Enter with the focus in the list.
    const struct {
        QDialog* dialog;
        std::function<void(QDialog&)> act;
        int result;
    } cases[] = {
        {&add, [&](QDialog&) { add.Button1->click(); }, 1},
        {&add, [&](QDialog&) { add.Button2->click(); }, 2},
        {&add, [](QDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }, 2},
        {&add, [](QDialog& d) { QTest::keyClick(&d, Qt::Key_Return); }, 1},
        {&add, [](QDialog& d) { d.close(); }, 2},
        {&browser, [&](QDialog&) { browser.Button1->click(); }, 1},
        {&browser, [&](QDialog&) { browser.Button2->click(); }, 2},
        {&browser, [](QDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }, 2},
        {&browser, [](QDialog& d) { QTest::keyClick(&d, Qt::Key_Enter); }, 1},
        {&browser, [](QDialog& d) { d.close(); }, 2},
    };
    int i = 0;
    for (const auto& c : cases) {
        // The same two dialogs are shown again and again, with results changing between 1 and 2,
        // so a result left over from an earlier showing would be noticed.
        EXPECT_EQ(ExecModal(*c.dialog, c.act), c.result) << "case " << i;
        ++i;
    }
}

TEST_F(FolderDialogsTest, EnterOpensTheHighlightedFolderAndTheArrowKeysMoveTheHighlight) {
    Start();
    TaddFolder& add = *App().addFolder();
    TfolderBrowser& browser = *App().folderBrowser();
    // Both dialogs go through the same steps, because each must treat the keys in its list alike.
    const std::pair<QDialog*, TDirectoryListBox*> dialogs[] = {
        {&add, add.DirectoryListBox1}, {&browser, browser.DirectoryListBox1}};
    for (const auto& [dialog, list] : dialogs) {
        SCOPED_TRACE(dialog->objectName().toStdString());
        list->SetDirectory(Site());
        const int result = ExecModal(*dialog, [&](QDialog& d) {
            // Focus can be moved with Tab only once the dialog has it, so this wait must come
            // before TabTo.
            WaitForFocus(d);
            TabTo(list);
            // Below the open folder: its subfolders a and b.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
            EXPECT_EQ(list->LineFolder(list->currentRow()), Site() + "/b");
            EXPECT_EQ(list->Directory(), Site());  // highlighted only
            PressEnter();
            EXPECT_EQ(list->Directory(), Site() + "/b");
            EXPECT_TRUE(d.isVisible());  // the list took the key, not the default button
            // Up to the parent, with the keypad's Enter.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
            EXPECT_EQ(list->Directory(), Site());
            // With site open again the highlight is back on its line, so a single Down reaches a.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
            PressEnter();
            EXPECT_EQ(list->Directory(), Site() + "/a");
            EXPECT_TRUE(d.isVisible());
            // The same key now closes the dialog, because the focus is on the button. This shows
            // that the list keeps Enter for itself only while it has the focus.
            TabTo(d.findChild<QPushButton*>(QStringLiteral("Button1")));
            PressEnter();
        });
        EXPECT_EQ(result, 1);
        EXPECT_EQ(list->Directory(), Site() + "/a");
    }
}

TEST_F(FolderDialogsTest, TheDriveBoxHoldsTheRootAlone) {
    Start();
    QComboBox& drives = *App().folderBrowser()->DriveComboBox1;
    // Asserted, because the next check reads item 0.
    ASSERT_EQ(drives.count(), 1);
    EXPECT_EQ(drives.itemText(0), QString("/"));
    EXPECT_EQ(drives.currentIndex(), 0);
}

TEST_F(FolderDialogsTest, ASecondAddAFolderKeepsMaskAndSwitchAndOpensAtTheRootAgain) {
    Start();
    Form().edit_SiteRoot->setText(platform::ToScreen(Site()));
    // No project is opened in this test, so the button is enabled by hand.
    Form().Button13->setEnabled(true);
    TaddFolder& add = *App().addFolder();
    // The first showing changes the folder, the mask and the switch, and is then cancelled. The
    // mask and the switch are kept all the same.
    RunModal([this] { Click("Button13"); },
             [&](QWidget&) {
                 add.DirectoryListBox1->OpenLine(Row(*add.DirectoryListBox1, Site() + "/b"));
                 add.Edit1->setText(" *.html ");
                 add.CheckBox1->setChecked(false);
                 add.Button2->click();
             });
    RunModal([this] { Click("Button13"); },
             [&](QWidget&) {
                 // The folder alone starts afresh, at the site root, although site/b was open when
                 // the dialog closed.
                 EXPECT_EQ(add.DirectoryListBox1->Directory(), Site());
                 // The spaces around the mask are kept as typed, so trimming has no place in the
                 // field itself.
                 EXPECT_EQ(add.Edit1->text(), QString(" *.html "));
                 EXPECT_FALSE(add.CheckBox1->isChecked());
                 add.Button2->click();
             });
}

TEST_F(FolderDialogsTest, HelpShowsItsTextAndLeavesTheDialogOpen) {
    Start();
    TaddFolder& add = *App().addFolder();
    EXPECT_EQ(ExecModal(add,
                        [&](QDialog&) {
                            add.Edit1->setText("*.php");
                            // The help text goes to the recorded boxes, so the callback simply
                            // runs on and can check that the dialog is still open with its mask
                            // unchanged.
                            add.Button3->click();
                            EXPECT_TRUE(add.isVisible());
                            EXPECT_EQ(add.Edit1->text(), QString("*.php"));
                            add.Button1->click();
                        }),
              1);
    ASSERT_EQ(boxes_.Shown().size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this compares the
    // beginning of the text and leaves the rest open.
    EXPECT_EQ(boxes_.Shown()[0].rfind("In this window you must choose a folder with files to "
                                      "protect. Selected folder will be marked with opened "
                                      "briefcase.",
                                      0),
              0u);
}

TEST_F(FolderDialogsTest, TextsComeFromTheLanguageFileAndMissingKeysKeepTheirOwn) {
    Create();
    TaddFolder& add = *App().addFolder();
    TfolderBrowser& browser = *App().folderBrowser();
    // With no language chosen yet, the dialogs show their built-in texts. These are the ones that
    // missing keys fall back to further down.
    EXPECT_EQ(add.windowTitle(), QString("Add a folder"));
    EXPECT_EQ(add.CheckBox1->text(), QString("&Include files from subfolders"));
    EXPECT_EQ(browser.windowTitle(), QString("Folders browser"));
    EXPECT_EQ(browser.Label1->text(), QString("Choose the folder:"));
    EXPECT_TRUE(browser.Label1->font().bold());

    std::filesystem::create_directories(Folder() + "Lang");
    WriteFile(Folder() + "Lang/Deutsch.lng",
              "[addFolder]\r\ncapt=Ordner hinzufuegen\r\naddsub=&Unterordner CRLF\r\nb3=\r\n"
              "[fbrow]\r\nCAPT=Ordner\r\nl2=Laufwerk:\r\nb1=<b>OK</b>\r\n");
    // The settings name the language by its file name without the extension, so the file has to be
    // in Lang before the forms are created again.
    WriteFile(SettingsPath(), "[main]\r\nlang=Deutsch\r\n");
    Create();
    // New references are taken after the second Create, because the earlier ones belong to the
    // forms made before it.
    TaddFolder& de = *App().addFolder();
    TfolderBrowser& deBrowser = *App().folderBrowser();
    EXPECT_EQ(de.windowTitle(), QString("Ordner hinzufuegen"));
    EXPECT_EQ(de.CheckBox1->text(), QString("&Unterordner CRLF"));
    // A key that is present with an empty value clears the caption, whereas the missing b1 leaves
    // "&Add" in place.
    EXPECT_EQ(de.Button3->text(), QString());
    EXPECT_EQ(de.Label1->text(), QString("Add the files:"));
    EXPECT_EQ(de.Button1->text(), QString("&Add"));
    // The file spells this key in capitals, so keys are found whatever their case.
    EXPECT_EQ(deBrowser.windowTitle(), QString("Ordner"));
    EXPECT_EQ(deBrowser.Label2->text(), QString("Laufwerk:"));
    // Markup in a caption is kept as plain characters.
    EXPECT_EQ(deBrowser.Button1->text(), QString("<b>OK</b>"));
    EXPECT_EQ(deBrowser.Label1->text(), QString("Choose the folder:"));

    // A change of language reaches the add-folder dialog when it is localised again.
    WriteFile(Folder() + "Lang/Other.lng", "[addFolder]\r\nb1=Hinzu\r\n");
    WriteFile(SettingsPath(), "[main]\r\nlang=Other\r\n");
    de.formLocalize();
    EXPECT_EQ(de.Button1->text(), QString("Hinzu"));
    // Other.lng has no capt key, so the title keeps the German text already shown and does not go
    // back to the English one.
    EXPECT_EQ(de.windowTitle(), QString("Ordner hinzufuegen"));
}

TEST_F(FolderDialogsTest, TheWizardsBrowseOpensAtTheFolderShownLastUnderItsOwnPurposeLine) {
    Start();
    TfolderBrowser& browser = *App().folderBrowser();
    TnewForm& wizard = *App().newForm();
    // An earlier caller left the browser at site/b with its own purpose line.
    browser.DirectoryListBox1->SetDirectory(Site() + "/b");
    browser.Label3->setText("(where to store protected html-files)");
    // A known value that is not the browser's folder, so both an unwanted change on Cancel and a
    // browser that opens at this field's path would show.
    wizard.Edit2->setText("/before");
    RunModal([&] { wizard.SpeedButton1->click(); },
             [&](QWidget& dialog) {
                 ASSERT_EQ(&dialog, &browser);
                 EXPECT_EQ(browser.Label3->text(),
                           QString("(where your Web site root can be found)"));
                 EXPECT_EQ(browser.DirectoryListBox1->Directory(), Site() + "/b");
                 browser.Button2->click();
             });
    EXPECT_EQ(wizard.Edit2->text(), QString("/before"));  // Cancel changes nothing

    RunModal([&] { wizard.SpeedButton1->click(); },
             [&](QWidget&) {
                 // The root is opened first and site/a after it. The folder open at the moment of
                 // acceptance is the one that goes into Edit2.
                 browser.DirectoryListBox1->OpenLine(0);
                 browser.DirectoryListBox1->SetDirectory(Site() + "/a");
                 browser.Button1->click();
             });
    EXPECT_EQ(wizard.Edit2->text().toStdString(), Site() + "/a");
}

}  // namespace
}  // namespace veil::app::testing
