#include "platform/file_dialogs.h"

#include <algorithm>
#include <functional>
#include <utility>

#include <QApplication>
#include <QDir>
#include <QFileDialog>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "next_modal.h"
#include "platform/code_page.h"
#include "temp_folder.h"

namespace veil::platform {
namespace {

// The pattern list in the caption's parentheses is replaced by one built from the entry's real
// patterns, separated by blanks as Qt expects, and "*.*" becomes "*". A caption without
// parentheses gets the list appended, an empty caption leaves the patterns alone, and an empty
// pattern list stands for all files.
TEST(FileFilters, WrittenTheQtWay) {
    const struct {
        FileFilter filter;
        const char* qt;
    } cases[] = {
        {{"All Files (*.*)", "*.*"}, "All Files (*)"},
        {{"HTML documents (*.htm; *.html)", "*.htm; *.html"}, "HTML documents (*.htm *.html)"},
        {{"PHP files (*.php; *.php3; *.phtml)", "*.php; *.php3; *.phtml"},
         "PHP files (*.php *.php3 *.phtml)"},
        {{"Veilmark Projects (*.qvmp)", "*.qvmp"}, "Veilmark Projects (*.qvmp)"},
        // The caption names fewer patterns than the entry holds: the list shows them all.
        {{"HTML files (*.htm, *.sht*, *.php*, *.pht*)",
          "*.htm; *.sht*; *.php*; *.pht*; *.html; *.shtml"},
         "HTML files (*.htm *.sht* *.php* *.pht* *.html *.shtml)"},
        {{"Pages", "*.htm;*.html"}, "Pages (*.htm *.html)"},
        {{"", "*.htm"}, "*.htm"},
        {{"Nothing", ""}, "Nothing (*)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QtNameFilter(c.filter).toStdString(), c.qt) << c.filter.caption;
}

FilePicker AddFilePicker(const std::string& folder) {
    FilePicker picker;
    picker.kind = PickerKind::openFiles;
    picker.title = "Add a file(s) to encrypt";
    picker.filters = {{"All Files (*.*)", "*.*"},
                      {"HTML documents (*.htm; *.html)", "*.htm; *.html"}};
    // Filters are counted from 1, so 2 selects the HTML documents, as the real dialog's selected
    // filter confirms further down.
    picker.filterIndex = 2;
    picker.folder = folder;
    return picker;
}

// A picker with nothing but a title, for the tests that look for the title in a failure message or
// need no other setting.
FilePicker Titled(const char* title) {
    FilePicker picker;
    picker.title = title;
    return picker;
}

class AnsweringFileDialogsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        WriteBytes(folder_ / "a.htm", "a");
        WriteBytes(folder_ / "b.htm", "b");
    }
    TempFolder folder_;
};

TEST_F(AnsweringFileDialogsTest, RecordsEveryRequestAndGivesQueuedAnswers) {
    AnsweringFileDialogs dialogs;
    SetFileDialogs(&dialogs);
    // Answers are used up in the order they were queued, one for each request. The names are
    // deliberately not sorted, to show that the order of an answer is kept.
    dialogs.QueueFiles({folder_ / "b.htm", folder_ / "a.htm"});
    dialogs.QueueCancel();
    dialogs.QueueFile(folder_ / "site");
    dialogs.QueueFile(folder_ / "missing.qvmp");

    FilePicker add = AddFilePicker(folder_.path());
    // Set wrongly on purpose: the method called decides the kind that is recorded.
    add.kind = PickerKind::saveFile;
    EXPECT_EQ(Dialogs().OpenFiles(add),
              (std::vector<std::string>{folder_ / "b.htm", folder_ / "a.htm"}));
    // Cancelling gives an empty list here. For a picker that returns one file it gives no value.
    EXPECT_EQ(Dialogs().OpenFiles(add), std::vector<std::string>{});

    FilePicker save;
    save.title = "Save project";
    save.fileName = "/x/Projects/Untitled.qvmp";
    save.defaultExtension = "qvmp";
    // The queued answer "site" has no extension, so the default one is added. The preset name from
    // the request is recorded but has no influence on the answer.
    EXPECT_EQ(Dialogs().SaveFile(save), folder_ / "site.qvmp");

    FilePicker open;
    open.title = "Open project";
    // Without this, the answer would have to name an existing file, and missing.qvmp was never
    // created.
    open.mustExist = false;
    EXPECT_EQ(Dialogs().OpenFile(open), folder_ / "missing.qvmp");
    SetFileDialogs(nullptr);

    ASSERT_EQ(dialogs.Requests().size(), 4u);
    const FilePicker& first = dialogs.Requests()[0];
    EXPECT_EQ(first.kind, PickerKind::openFiles);  // set by OpenFiles, whatever was asked
    EXPECT_EQ(first.title, "Add a file(s) to encrypt");
    ASSERT_EQ(first.filters.size(), 2u);
    EXPECT_EQ(first.filters[1].patterns, "*.htm; *.html");
    EXPECT_EQ(first.filterIndex, 2);
    EXPECT_EQ(first.folder, folder_.path());
    EXPECT_EQ(dialogs.Requests()[2].kind, PickerKind::saveFile);
    EXPECT_EQ(dialogs.Requests()[2].fileName, "/x/Projects/Untitled.qvmp");
    EXPECT_EQ(dialogs.Requests()[3].kind, PickerKind::openFile);
    EXPECT_EQ(dialogs.PendingAnswers(), 0u);
    EXPECT_NE(&Dialogs(), &dialogs);
}

// The default extension is added only to a name that has none, and only if one is set. "site.old"
// therefore stays as it is, and so does "plain" once the extension is cleared.
TEST_F(AnsweringFileDialogsTest, SaveAnswerWithAnExtensionKeepsIt) {
    AnsweringFileDialogs dialogs;
    dialogs.QueueFile(folder_ / "site.old");
    dialogs.QueueFile(folder_ / "plain");
    FilePicker save;
    save.defaultExtension = "qvmp";
    EXPECT_EQ(dialogs.SaveFile(save), folder_ / "site.old");
    save.defaultExtension.clear();
    EXPECT_EQ(dialogs.SaveFile(save), folder_ / "plain");
}

TEST_F(AnsweringFileDialogsTest, AnswersThatTheRealPickerCannotGiveFailTheTest) {
    AnsweringFileDialogs dialogs;
    std::optional<std::string> one;
    // The macro expects exactly one non-fatal failure whose message contains the given text, and
    // keeps it from failing this test. The call still returns, so its result can be checked
    // afterwards.
    EXPECT_NONFATAL_FAILURE(one = dialogs.OpenFile(Titled("Open project")),
                            "no answer queued: \"Open project\"");
    EXPECT_FALSE(one.has_value());

    dialogs.QueueFiles({folder_ / "a.htm", folder_ / "b.htm"});
    EXPECT_NONFATAL_FAILURE(one = dialogs.OpenFile(Titled("Express protect file")),
                            "takes one file, answered with 2");
    // Even after the failure is reported, the first of the two files is returned, so the code
    // under test can carry on.
    EXPECT_EQ(one, folder_ / "a.htm");

    dialogs.QueueFiles({folder_ / "a.htm", folder_ / "gone.htm"});
    EXPECT_NONFATAL_FAILURE(dialogs.OpenFiles(Titled("Add")),
                            "existing files only, answered with \"" + (folder_ / "gone.htm"));
    // Requests that ended in a failure are recorded too.
    EXPECT_EQ(dialogs.Requests().size(), 3u);
}

// An unused answer means that the code asked less often than the test assumed. In the inner block
// the destructor reports it. Below, Verify reports it and empties the queue, so the destructor has
// nothing left to report a second time.
TEST_F(AnsweringFileDialogsTest, LeftoverAnswerFailsTheTest) {
    EXPECT_NONFATAL_FAILURE(
        {
            AnsweringFileDialogs dialogs;
            dialogs.QueueCancel();
        },
        "left unused; first cancel");
    AnsweringFileDialogs dialogs;
    dialogs.QueueFile("/x.htm");
    EXPECT_NONFATAL_FAILURE(dialogs.Verify(), "left unused; first \"/x.htm\"");
    EXPECT_EQ(dialogs.PendingAnswers(), 0u);
}

void OnNextDialog(std::function<void(QFileDialog&)> act) {
    OnNextModal<QFileDialog>(std::move(act));
}

class RealFileDialogs : public ::testing::Test {
  protected:
    void SetUp() override { SetFileDialogs(nullptr); }
    void TearDown() override { SetScreenCodeset(""); }
    TempFolder folder_;
};

TEST_F(RealFileDialogs, OpenShowsFiltersFolderAndGivesTheFileNamesBytes) {
    // A screen code page other than the file names' encoding: a name that went through it
    // would come back as other bytes, naming another file.
    SetScreenCodeset("ISO-8859-1");
    const std::string name = "caf\xC3\xA9.htm";
    WriteBytes(folder_ / name, "x");
    WriteBytes(folder_ / "b.htm", "x");
    const FilePicker picker = AddFilePicker(folder_.path());
    OnNextDialog([&](QFileDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QString("Add a file(s) to encrypt"));
        EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptOpen);
        EXPECT_EQ(dialog.fileMode(), QFileDialog::ExistingFiles);
        EXPECT_EQ(dialog.nameFilters(),
                  (QStringList{"All Files (*)", "HTML documents (*.htm *.html)"}));
        EXPECT_EQ(dialog.selectedNameFilter(), QString("HTML documents (*.htm *.html)"));
        // absolutePath gives no slash at the end while the temporary folder's path has one, so it
        // is added before comparing.
        EXPECT_EQ(QDir(dialog.directory()).absolutePath() + "/",
                  QString::fromStdString(folder_.path()));
        // Several names are entered the way a user would type them, each in quotes.
        dialog.selectFile(QString::fromUtf8("\"caf\u00e9.htm\" \"b.htm\""));
        // accept is protected in QFileDialog but public in QDialog. The call through the base
        // class is still virtual, so the file dialog's own checks run.
        static_cast<QDialog&>(dialog).accept();
    });
    std::vector<std::string> chosen = Dialogs().OpenFiles(picker);
    // The order in which the dialog returns several files is not part of what is tested, so both
    // sides are compared sorted.
    std::sort(chosen.begin(), chosen.end());
    EXPECT_EQ(chosen, (std::vector<std::string>{folder_ / "b.htm", folder_ / name}));

    OnNextDialog([](QFileDialog& dialog) { dialog.reject(); });
    EXPECT_EQ(Dialogs().OpenFiles(picker), std::vector<std::string>{});
}

TEST_F(RealFileDialogs, SavePresetsTheNameAndAddsTheDefaultExtension) {
    FilePicker picker;
    picker.title = "Save project";
    picker.filters = {{"Veilmark Projects (*.qvmp)", "*.qvmp"}, {"All files (*.*)", "*.*"}};
    // A preset name with a full path does two things: its folder becomes the folder shown, and the
    // file is preselected there.
    picker.fileName = folder_ / "Untitled.qvmp";
    picker.defaultExtension = "qvmp";
    picker.confirmOverwrite = true;
    OnNextDialog([&](QFileDialog& dialog) {
        EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
        EXPECT_FALSE(dialog.testOption(QFileDialog::DontConfirmOverwrite));
        EXPECT_EQ(dialog.defaultSuffix(), QString("qvmp"));
        // No filter index is set in this picker, and the first filter is the one selected.
        EXPECT_EQ(dialog.selectedNameFilter(), QString("Veilmark Projects (*.qvmp)"));
        EXPECT_EQ(QDir(dialog.directory()).absolutePath() + "/",
                  QString::fromStdString(folder_.path()));
        ASSERT_EQ(dialog.selectedFiles().size(), 1);
        EXPECT_EQ(dialog.selectedFiles().front().toStdString(), folder_ / "Untitled.qvmp");
        // Typed without an extension, so the result has to get ".qvmp" from the default suffix.
        dialog.selectFile("site");
        static_cast<QDialog&>(dialog).accept();
    });
    EXPECT_EQ(Dialogs().SaveFile(picker), folder_ / "site.qvmp");
}

}  // namespace
}  // namespace veil::platform
