/*
 * Drives the program's real form for tests of a run: it lays pages below the site root, fills the
 * edits and the file list, presses Button1 and reads back the results and the boxes shown. A modal
 * dialog holds up the test's own code until it is answered, so ModalScript answers from a timer
 * that keeps firing inside the dialog's event loop. Answers must therefore be queued before
 * Encrypt is called. SetUp has to come first, since it starts the program and enables the controls
 * the helpers use.
 */
#include "run_fixture.h"

#include <filesystem>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include "app/fileList.h"
#include "app/pp_select.h"
#include "engine/protect.h"

namespace veil::app::testing {

const char* const kNoFilesText =
    "ERROR:\n\nNo files selected to encrypt. \nPress 'Add a file...' and choose file(s) to "
    "process.";
const char* const kBadFolderText = "Please specify valid folder name to store protected files.";
const char* const kStoppedText = "Encryption terminated by your request.";
const char* const kShortPasswordText =
    "Password lenght is too short (less 5 chars). Do you wish to protect the file with such "
    "password?";
const char* const kEmptyPasswordText =
    "Empty password is not allowed. Either enter it in \"Encryption type\" page of disable "
    "password protection there.";

std::string FailureText(const std::string& entry, const std::string& reason) {
    return "ERROR!!!\n\nStarnge error occured when was encrypted the file " + entry +
           "\n\nPlease report this error to support@quorvane.example and attach the file to "
           "your message.\n\n" +
           reason;
}

std::string NotFoundText(const std::string& source) {
    return "The source file was not found and was not protected: " + source;
}

// The count covers all refused entries, while named holds those the message lists. With a count of
// 3 and two names, the text has two quoted lines and then the dots; with a count of 2 the dots are
// left out.
std::string UnusableEntriesText(std::size_t count, const std::vector<std::string>& named) {
    std::string text =
        "Entries of the file list that are not a path below the site root were not processed: " +
        std::to_string(count) + "\n";
    for (const std::string& entry : named) {
        text += "\n\"" + entry + "\"";
    }
    if (count > named.size()) {
        text += "\n...";
    }
    return text;
}

// The timer asks every 5 milliseconds which dialog is modal, so an action runs shortly after its
// dialog appears.
ModalScript::ModalScript() {
    poller_.setInterval(5);
    QObject::connect(&poller_, &QTimer::timeout, [this] { Poll(); });
    poller_.start();
}

// An action still queued means that an expected dialog never came, and that fails the test even if
// all its own checks passed.
ModalScript::~ModalScript() {
    poller_.stop();
    EXPECT_TRUE(actions_.empty()) << actions_.size() << " dialog action(s) left over";
}

// The name is copied into the action, which runs later, when the caller's pointer may no longer be
// valid.
void ModalScript::Press(const char* button) {
    Then([name = std::string(button)](QDialog& dialog) {
        auto* pressed = dialog.findChild<QPushButton*>(QString::fromStdString(name));
        ASSERT_NE(pressed, nullptr) << "no button " << name;
        pressed->click();
    });
}

void ModalScript::Poll() {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    // The run's own dialogs; others (the wizard, the folder browser) have helpers of their own.
    if (dialog == nullptr || !dialog->isVisible() ||
        (dialog->objectName() != QLatin1String("reprForm") &&
         dialog->objectName() != QLatin1String("ppForm"))) {
        return;
    }
    // Noted before the queue is looked at, so a dialog nobody expected is recorded too.
    shown_.push_back(dialog->objectName().toStdString());
    if (actions_.empty()) {
        ADD_FAILURE() << "a dialog came up with no answer queued: " << shown_.back();
        // Ends the dialog's event loop so that the run can finish and the test reports the failure
        // instead of waiting forever.
        dialog->done(0);
        return;
    }
    // Taken out of the queue before it runs. An action may open another event loop in which Poll
    // fires again, and that call must find the next action, not this one.
    auto act = std::move(actions_.front());
    actions_.pop_front();
    act(*dialog);
    // A failed assertion inside act returns early; the dialog must still go, or the test hangs.
    if (dialog->isVisible()) {
        ADD_FAILURE() << "the dialog was left open: " << shown_.back();
        dialog->done(0);
    }
}

void RunTest::SetUp() {
    FrameTest::SetUp();
    // The new-project wizard stays closed at start-up.
    WriteFile(SettingsPath(), "[Common]\r\nuseNPW=0\r\n");
    // The settings are written above this line because the start-up reads them.
    Start();
    FireStartupTimer();
    std::filesystem::create_directories(Site());
    SetSiteRoot(Site());
    SetOutput(Out());
    // What opening or making a project makes available.
    Find<QPushButton>("Button1")->setEnabled(true);
    Item("Encrypt1")->setEnabled(true);
    Find<QLineEdit>("edit_FolderToSave")->setEnabled(true);
}

// Creates the folders on the way, so an entry such as docs/a b.htm needs no preparation. A page
// already there is overwritten.
void RunTest::Page(const std::string& entry, const std::string& body) {
    const std::filesystem::path path = Site() + "/" + entry;
    std::filesystem::create_directories(path.parent_path());
    WriteFile(path.string(), "<html><head><title>t</title></head><body>" + body + "</body></html>");
}

// Writes a source that already counts as protected: the marker stands at the very start of the
// file and the text after it closes the comment.
void RunTest::ProtectedPage(const std::string& entry) {
    const std::filesystem::path path = Site() + "/" + entry;
    std::filesystem::create_directories(path.parent_path());
    WriteFile(path.string(), std::string(engine::kProtectedMarker) +
                                 " -->\n<html><body>was protected</body></html>");
}

// Replaces the list, so a test that calls it twice runs with the second set of entries alone.
void RunTest::List(const std::vector<std::string>& entries) {
    Form().fileList->clear();
    for (const std::string& entry : entries) {
        AppendFileEntry(*Form().fileList, entry);
    }
}

void RunTest::SetOutput(const std::string& folder) {
    Form().edit_FolderToSave->setText(QString::fromStdString(folder));
}

void RunTest::SetSiteRoot(const std::string& folder) {
    Form().edit_SiteRoot->setText(QString::fromStdString(folder));
}

void RunTest::PasswordOn(const std::string& password) {
    Form().radio_hole->setChecked(true);
    Form().check_passw->setChecked(true);
    Form().edit_passw->setText(QString::fromUtf8(password.c_str()));
}

// Goes through the button as a user would. Tests look at the written files right after it returns.
void RunTest::Encrypt() {
    Click("Button1");
}

std::vector<std::string> RunTest::Results() {
    std::vector<std::string> entries;
    for (int i = 0; i < Form().ResultCount(); ++i) {
        entries.push_back(Form().ResultEntry(i));
    }
    return entries;
}

// The picker keeps its entries after it closes, so they can be read once the run is over.
std::vector<std::string> RunTest::Candidates() {
    std::vector<std::string> entries;
    TppForm& picker = *App().ppForm();
    for (int i = 0; i < picker.FileCount(); ++i) {
        entries.push_back(picker.File(i));
    }
    return entries;
}

bool RunTest::Exists(const std::string& path) const {
    return std::filesystem::exists(path);
}

// Returns the boxes shown since the last call and moves seen_ past them. After two boxes a call
// gives both and sets seen_ to 2; after a third box the next call gives that one alone. The record
// in boxes_ may only grow, because a shorter one would put the start of the range behind its end.
std::vector<std::string> RunTest::TakeShown() {
    const std::vector<std::string> all = boxes_.Shown();
    std::vector<std::string> fresh(all.begin() + static_cast<std::ptrdiff_t>(seen_), all.end());
    seen_ = all.size();
    return fresh;
}

}  // namespace veil::app::testing
