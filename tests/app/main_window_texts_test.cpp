// The main window in the chosen language: fixed keys, tab captions, menu items by number, the
// marked controls of the pages and the hint memos.

#include <map>
#include <string>
#include <vector>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

#include "frame_fixture.h"
#include "localisation/dialog_texts.h"

namespace veil::app::testing {
namespace {

// Snapshots every text the language files can reach and compares it with what a test expects. A
// test writes one or more language files, picks one, and has it applied either by starting the
// window afterwards or by calling formLocalize on a window that already runs. Texts() flattens
// tabs, menus, controls and memos into one map, so comparing two maps shows both that the right
// text changed and that its neighbours did not. Other tests read single widgets directly, where
// the exact wording or a fallback matters.
class MainWindowTexts : public FrameTest {
  protected:
    // Looks the page up by widget, so the tests don't depend on the order of the tabs. A sheet
    // that is not in PageControl1 has index -1, for which Qt returns an empty caption, so the
    // comparison fails rather than crashes.
    std::string Tab(QWidget* sheet) {
        return Form().PageControl1->tabText(Form().PageControl1->indexOf(sheet)).toStdString();
    }
    // Every text that formLocalize may change, by a name of the test's own.
    std::map<std::string, std::string> Texts() {
        // Keys are object names, so two objects sharing a name would share one entry and the later
        // one would win.
        std::map<std::string, std::string> all;
        TmainForm& f = Form();
        // Tabs are keyed by position, "tab0", "tab1" and so on. A test that expects one tab to
        // differ has to build the same key from indexOf.
        for (int i = 0; i < f.PageControl1->count(); ++i) {
            all["tab" + std::to_string(i)] = f.PageControl1->tabText(i).toStdString();
        }
        for (QMenu* menu : {f.File1, f.Results1, f.Options1, f.Presets1, f.Help1}) {
            all[menu->objectName().toStdString()] = menu->title().toStdString();
            // Walks just the direct entries of each menu; the contents of a submenu are not
            // followed.
            for (QAction* item : menu->actions()) {
                all[item->objectName().toStdString()] = TmainForm::MenuCaption(item).toStdString();
            }
        }
        // findChildren descends through all levels and also finds separate windows owned by the
        // form. The window() test drops those, so only what sits in the main window itself counts.
        // Empty texts are left out, yet a control that loses its text still shows up, as a missing
        // key.
        for (QWidget* w : f.findChildren<QWidget*>()) {
            if (w->window() == &f && !localisation::ControlText(w).isEmpty()) {
                all[w->objectName().toStdString()] = localisation::ControlText(w).toStdString();
            }
        }
        // Runs after the general loop, so a memo's full plain text is what ends up under its name.
        for (QPlainTextEdit* memo : {f.Memo1, f.Memo2, f.Memo3}) {
            all[memo->objectName().toStdString()] = memo->toPlainText().toStdString();
        }
        return all;
    }
};

// The file is found and has keys, but in [msg] and [new], not in [mainWindow]. The snapshot is
// taken before any language is chosen, so equality means the built-in texts survived formLocalize.
TEST_F(MainWindowTexts, AFileWithoutItsSectionChangesNothing) {
    Start();
    const auto english = Texts();
    WriteLanguage("Other", "[msg]\r\nuntitled=Ohne Namen\r\n[new]\r\ncapt=Neu\r\n");
    ChooseLanguage("Other");
    Form().formLocalize();
    EXPECT_EQ(Texts(), english);
    // Nor does a language whose file is missing.
    ChooseLanguage("Missing");
    Form().formLocalize();
    EXPECT_EQ(Texts(), english);
}

// Language A is chosen before Start, so its texts must be applied by the start-up itself;
// formLocalize is called here just for the switch to B.
TEST_F(MainWindowTexts, FromOneLanguageToAnotherThatHasOnlyOneKey) {
    WriteLanguage("A",
                  "[mainWindow]\r\npg_files=A-Dateien\r\npg_meta=A-Meta\r\nButton1=A-Los\r\n"
                  "mm_File=A-Datei\r\nmmf_0=A-Neu\r\nlb_Root=A-Wurzel\r\nmmop_0=A-Vorgabe\r\n"
                  "mmh_6=A-Info\r\nmmo_8=A-Sprache\r\n");
    WriteLanguage("B", "[mainWindow]\r\npg_files=B-Files\r\n");
    ChooseLanguage("A");
    Start();
    TmainForm& f = Form();
    EXPECT_EQ(Tab(f.TabSheet1), "A-Dateien");
    EXPECT_EQ(Tab(f.TabSheet2), "A-Meta");
    // A has no key for this page, so the built-in caption stays, accelerator mark included.
    EXPECT_EQ(Tab(f.TabSheet3), "Misc &options I");
    EXPECT_EQ(f.Button1->text().toStdString(), "A-Los");
    EXPECT_EQ(f.File1->title().toStdString(), "A-Datei");
    EXPECT_EQ(f.Newproject1->text().toStdString(), "A-Neu");
    EXPECT_EQ(f.Default1->text().toStdString(), "A-Vorgabe");
    EXPECT_EQ(f.About1->text().toStdString(), "A-Info");
    EXPECT_EQ(f.Language1->title().toStdString(), "A-Sprache");
    EXPECT_EQ(f.lb_Root->text().toStdString(), "A-Wurzel");
    // Taken after A was applied, this is the baseline for B: a key that B lacks keeps A's text and
    // does not go back to English.
    const auto inA = Texts();

    ChooseLanguage("B");
    f.formLocalize();
    auto expected = inA;
    // The one difference B may make. The key is rebuilt from the tab's position because Texts()
    // names tabs that way.
    expected["tab" + std::to_string(f.PageControl1->indexOf(f.TabSheet1))] = "B-Files";
    EXPECT_EQ(Texts(), expected);
}

// A menu separator is reached by its number like any other item. A normal text turns it into an
// ordinary entry, and the value "-" turns it into a separator again.
TEST_F(MainWindowTexts, ASeparatorGetsATextAndLosesItAgain) {
    WriteLanguage("A", "[mainWindow]\r\nmmf_4=Zwischenzeile\r\nmmf_5=Datei dazu\r\n");
    WriteLanguage("B", "[mainWindow]\r\nmmf_4=-\r\n");
    Start();
    TmainForm& f = Form();
    // Without a separator to start from, the checks below would prove nothing, hence ASSERT.
    ASSERT_TRUE(f.N5->isSeparator());
    ChooseLanguage("A");
    f.formLocalize();
    EXPECT_FALSE(f.N5->isSeparator());
    EXPECT_EQ(f.N5->text().toStdString(), "Zwischenzeile");
    EXPECT_EQ(f.Addafile1->text().toStdString(), "Datei dazu");
    ChooseLanguage("B");
    f.formLocalize();
    EXPECT_TRUE(f.N5->isSeparator());
    // B has no mmf_5, so this item keeps the text from A while its neighbour goes back to being a
    // separator.
    EXPECT_EQ(f.Addafile1->text().toStdString(), "Datei dazu");
}

// In the memos the four capital letters CRLF stand for a line break. "eins CRLFzweiCRLFdrei"
// becomes three lines, and the blank before the first mark stays at the end of "eins ". Lower-case
// "crlf" is ordinary text, and an empty value leaves the memo as it was.
TEST_F(MainWindowTexts, HintMemosTakeTheirLineBreaksAndIgnoreAnEmptyValue) {
    WriteLanguage("A",
                  "[mainWindow]\r\nhint=eins CRLFzweiCRLFdrei\r\nEncHint=\r\n"
                  "metaHint=nur crlf klein\r\nlb_defTags=Tags CRLF bleiben\r\n");
    Start();
    TmainForm& f = Form();
    // Kept from before the language is applied, so the test need not repeat the built-in wording.
    const std::string encHint = f.Memo1->toPlainText().toStdString();
    ChooseLanguage("A");
    f.formLocalize();
    EXPECT_EQ(f.Memo2->toPlainText().toStdString(), "eins \nzwei\ndrei");
    // Plain text shows a soft line break as \n too. Counting blocks proves that the two marks made
    // real paragraphs, three in all.
    EXPECT_EQ(f.Memo2->document()->blockCount(), 3);
    EXPECT_EQ(f.Memo1->toPlainText().toStdString(), encHint);
    EXPECT_EQ(f.Memo3->toPlainText().toStdString(), "nur crlf klein");
    // Outside the memos the mark is shown as written.
    EXPECT_EQ(f.lb_defTags->text().toStdString(), "Tags CRLF bleiben");
}

// Label29 is put together from a number and a word, so it must be rebuilt when the language
// changes. Unlike the captions above, the word does not linger from the previous language: 0 goes
// from "0 file(s)" to "0 Dateien" and back.
TEST_F(MainWindowTexts, TheFileCountTakesTheWordOfEachLanguageAtOnce) {
    WriteLanguage("A", "[mainWindow]\r\nlb_file_s=Dateien\r\n");
    WriteLanguage("B", "[mainWindow]\r\npg_files=B\r\n");
    Start();
    TmainForm& f = Form();
    ASSERT_EQ(f.Label29->text().toStdString(), "0 file(s)");
    ChooseLanguage("A");
    f.formLocalize();
    EXPECT_EQ(f.Label29->text().toStdString(), "0 Dateien");
    // A language without the word gives the English one back.
    ChooseLanguage("B");
    f.formLocalize();
    EXPECT_EQ(f.Label29->text().toStdString(), "0 file(s)");
}

// The section and key names are written in a different case from the names used elsewhere, such as
// AboutButton for aboutButton. They must still match, for controls, tabs and numbered menu items
// alike.
TEST_F(MainWindowTexts, KeysAndSectionMatchInAnyCase) {
    WriteLanguage("A",
                  "[MAINWINDOW]\r\nAboutButton=Hilfe bitte\r\nPG_FILES=Dateien\r\n"
                  "LB_CLICKTOTERM=Laeuft\r\nMMH_1=Kurz\r\nCHECK_SAVEOPTIONS=Sichern\r\n");
    ChooseLanguage("A");
    Start();
    TmainForm& f = Form();
    EXPECT_EQ(f.aboutButton->text().toStdString(), "Hilfe bitte");
    EXPECT_EQ(Tab(f.TabSheet1), "Dateien");
    EXPECT_EQ(f.lb_clickToTerm->text().toStdString(), "Laeuft");
    EXPECT_EQ(f.QuickIntro1->text().toStdString(), "Kurz");
    EXPECT_EQ(f.check_SaveOptions->text().toStdString(), "Sichern");
}

TEST_F(MainWindowTexts, EveryMarkedControlOfThePagesAndNothingElse) {
    // By page, in the order in which each page holds them.
    const std::vector<std::vector<std::string>> marked = {
        {"lb_SelFilesToProtect", "lb_ToSave", "lb_Root", "Button3", "Button4", "Button5", "Button6",
         "Button13"},
        {"lb_definemeta", "lb_disCache", "lb_disRobots", "lb_fastRevisit", "lb_immExpired",
         "check_DisCache", "check_DisRobots", "check_Revisit", "check_Expired"},
        {"lb_disRM1", "lb_defMisc1", "lb_disRM2", "lb_disOff1", "lb_disOff2", "lb_copr1",
         "lb_copr2", "lb_200_1", "lb_200_2", "check_DisRMouse", "check_DisOff", "check_Copy",
         "check_200"},
        {"lb_SelPrMeth", "lb_emaillinks", "lb_alllinks", "lb_allsite", "lb_encHEAD1", "lb_encHEAD2",
         "radio_emailsonly", "radio_hrefs", "radio_hole", "check_encHEAD", "check_passw"},
        {"lb_defMisc2", "lb_killFrames1", "lb_sign1", "lb_sign2", "lb_skip128_1", "lb_skip128_2",
         "lb_IE6IT1", "lb_IE6IT2", "lb_disSel1", "lb_disSel2", "lb_killFrames2", "lb_disPrint1",
         "lb_disPrint2", "check_KillFrames", "check_sign", "check_skip128", "check_IE6IT",
         "check_disSelect", "check_disPrint"},
        {"lb_defTags", "lb_TagsHint", "Button11"},
        {"lb_defResults", "Button7", "Button8", "Button9", "Button10", "check_SaveOptions",
         "Button12", "Button15"},
        {"lb_defEffects", "lb_status", "lb_width", "lb_speed", "check_scr", "check_status"},
    };
    // Gives each listed control the value "x " plus its own name, so a text that lands on the
    // wrong control is noticed.
    std::string file = "[mainWindow]\r\n";
    std::size_t count = 0;
    for (const auto& page : marked) {
        for (const auto& name : page) {
            file += name + "=x " + name + "\r\n";
            ++count;
        }
    }
    // Controls that are not marked keep their texts even when the file names them.
    file += "Label29=nie\r\nButton14=nie\r\nedit_SiteRoot=nie\r\nSpeedButton2=nie\r\n";
    // Guards the table itself: 8, 9, 13, 11, 19, 3, 8 and 6 names on the eight pages make 77.
    // Adding or removing a marked control means changing this number too.
    EXPECT_EQ(count, 77u);
    WriteLanguage("A", file);
    ChooseLanguage("A");
    Start();
    TmainForm& f = Form();
    // Must stay in the same order as the pages of the table, since both are walked with one index.
    QWidget* sheets[] = {f.TabSheet1, f.TabSheet2, f.TabSheet3, f.TabSheet4,
                         f.TabSheet5, f.TabSheet6, f.TabSheet7, f.TabSheet8};
    for (std::size_t page = 0; page < marked.size(); ++page) {
        std::vector<std::string> found;
        // Takes direct children only, in the order the sheet holds them. Layouts and other objects
        // that are not widgets give null in the cast, and a control without the tag property reads
        // as 0, so neither is collected.
        for (QObject* child : sheets[page]->children()) {
            auto* control = qobject_cast<QWidget*>(child);
            if (control != nullptr && control->property("tag").toInt() == 4) {
                found.push_back(control->objectName().toStdString());
                EXPECT_EQ(localisation::ControlText(control).toStdString(), "x " + found.back());
            }
        }
        // Comparing whole lists catches a missing control, an extra marked one and a changed order
        // at once.
        EXPECT_EQ(found, marked[page]) << "page " << page + 1;
    }
    EXPECT_NE(f.Label29->text().toStdString(), "nie");
    EXPECT_NE(f.Button14->text().toStdString(), "nie");
    EXPECT_NE(f.edit_SiteRoot->text().toStdString(), "nie");
}

}  // namespace
}  // namespace veil::app::testing
