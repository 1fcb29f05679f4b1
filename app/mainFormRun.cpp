// The protection run: Encrypt with its checks, the busy state, the file loop with the
// re-protection prompt, the password step, Terminate.

#include <exception>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include "app/alreadyProtected.h"
#include "app/application.h"
#include "app/fileList.h"
#include "app/mainForm.h"
#include "app/maker.h"
#include "app/pp_select.h"
#include "app/protectionOptions.h"
#include "app/stringGrid.h"
#include "app/textCase.h"
#include "engine/error.h"
#include "engine/password.h"
#include "engine/protect.h"
#include "localisation/text_lookup.h"
#include "platform/code_page.h"
#include "platform/error_box.h"
#include "platform/message_boxes.h"
#include "platform/paths.h"

namespace veil::app {

using localisation::LocalizedText;
using platform::Boxes;
using platform::FromScreen;

namespace {

void SetCommandEnabled(QObject* command, bool enabled) {
    if (auto* action = qobject_cast<QAction*>(command)) {
        action->setEnabled(enabled);
    } else if (auto* widget = qobject_cast<QWidget*>(command)) {
        widget->setEnabled(enabled);
    }
}

bool CommandEnabled(const QObject* command) {
    if (const auto* action = qobject_cast<const QAction*>(command)) {
        return action->isEnabled();
    }
    if (const auto* widget = qobject_cast<const QWidget*>(command)) {
        return widget->isEnabled();
    }
    return false;
}

}  // namespace

QList<QObject*> TmainForm::IdleOnlyCommands() const {
    return {
        // Start a run.
        Button1,
        Encrypt1,
        // Replace the project.
        Newproject1,
        Openfileslist1,
        // Change the file list (its page is disabled with all the others).
        Addafile1,
        Addafolder1,
        // Change the options.
        Presets1->menuAction(),
        // Clear or delete results.
        Restoreall1,
        Clearresultslist1,
        // The three tools.
        Expressprotect1,
        PasswordprotectHTMLfile1,
        Clipboardprotect1,
    };
}

void TmainForm::Button1Click() {
    // The run pumps events between files; a second Encrypt reaching here then is turned away.
    if (runInProgress_) {
        return;
    }
    std::string outputFolder;
    if (!RunChecksPass(outputFolder)) {
        return;
    }
    const std::string siteRoot = FromScreen(edit_SiteRoot->text());
    EnterBusyState(FileCount(*fileList));
    // Whatever ends the run, an error in the picker or the password step included, the window
    // leaves its busy state and stays closable.
    struct EndOfRun {
        TmainForm& form;
        ~EndOfRun() { form.LeaveBusyState(); }
    } endOfRun{*this};
    ProtectListedFiles(outputFolder, siteRoot);
    // A close asked for during the run ends it; the window goes without the password step.
    if (radio_hole->isChecked() && check_passw->isChecked() && !closeAfterRun_) {
        PasswordStep(outputFolder);
    }
}

bool TmainForm::RunChecksPass(std::string& outputFolder) {
    if (FileCount(*fileList) == 0) {
        Boxes().ShowMessage(LocalizedText("msg", "no_f_to_cr",
                                          "ERROR:\n\nNo files selected to encrypt. \nPress 'Add "
                                          "a file...' and choose file(s) to process."));
        return false;
    }
    outputFolder = FromScreen(edit_FolderToSave->text());
    if (!platform::IsValidOutputFolder(outputFolder)) {
        Boxes().ShowMessage(LocalizedText("msg", "inval_resf",
                                          "Please specify valid folder name to store protected "
                                          "files."));
        FocusOutputFolder();
        return false;
    }
    if (const int row = TagTableFaultRow(*tagsList); row != 0) {
        Boxes().ShowMessage(TagTableFault(*tagsList));
        PageControl1->setCurrentWidget(TabSheet6);
        tagsList->SetCurrentCell(0, row);
        tagsList->setFocus();
        return false;
    }
    if (!platform::DirectoryExists(outputFolder) && !platform::CreateDir(outputFolder)) {
        Boxes().ShowMessage(
            LocalizedText("msg", "nocrfolder", "Can't create the folder to save files:") + " " +
            outputFolder);
        FocusOutputFolder();
        return false;
    }
    return true;
}

void TmainForm::FocusOutputFolder() {
    // The edit lies on the Files page; that page comes forward so that the edit can take the
    // focus.
    PageControl1->setCurrentWidget(TabSheet1);
    edit_FolderToSave->setFocus();
    edit_FolderToSave->selectAll();
}

void TmainForm::EnterBusyState(int entries) {
    idleStates_.clear();
    for (QObject* command : IdleOnlyCommands()) {
        idleStates_.emplace_back(command, CommandEnabled(command));
    }
    KeepIdleOnlyCommandsOff();
    SetRunInProgress(true);
    Terminate1->setEnabled(true);
    PageControl1->setEnabled(false);
    Panel1->show();
    stopRequested = false;
    progrBar->setRange(0, entries);
    progrBar->setValue(0);
}

void TmainForm::KeepIdleOnlyCommandsOff() {
    for (QObject* command : IdleOnlyCommands()) {
        SetCommandEnabled(command, false);
    }
}

void TmainForm::LeaveBusyState() {
    UpdateResultButtons();
    UpdateFileButtons();
    PageControl1->setEnabled(true);
    Panel1->hide();
    Terminate1->setEnabled(false);
    for (const auto& [command, enabled] : idleStates_) {
        SetCommandEnabled(command, enabled);
    }
    idleStates_.clear();
    PageControl1->setCurrentWidget(TabSheet7);
    // Last: a close asked for during the run follows now.
    SetRunInProgress(false);
}

void TmainForm::ShowRunFailure(const std::string& entry, const std::string& reason) {
    Boxes().ShowMessage(
        "ERROR!!!\n\n" +
        LocalizedText("msg", "strerr", "Starnge error occured when was encrypted the file") + " " +
        entry + "\n\n" +
        LocalizedText("msg", "cont_us",
                      std::string("Please report this error to ") + kSupportMailAddress +
                          " and attach the file to your message.") +
        "\n\n" + platform::ErrorBoxText(reason));
}

namespace {

// The unusable entries a message names; the count says how many there are in all.
constexpr std::size_t kEntriesNamed = 5;

// Joined to the two folders, an unusable entry would lead outside them. A damaged project can
// hold thousands of them: they are reported once, before the run, and passed over.
void ReportUnusableEntries(const QListWidget& list) {
    std::size_t count = 0;
    std::string named;
    for (const std::string& entry : FileEntries(list)) {
        if (IsUsableEntry(entry)) {
            continue;
        }
        if (++count <= kEntriesNamed) {
            named += "\n\"" + platform::VisibleName(entry) + "\"";
        }
    }
    if (count == 0) {
        return;
    }
    if (count > kEntriesNamed) {
        named += "\n...";
    }
    Boxes().ShowMessage(LocalizedText("msg", "badentries",
                                      "Entries of the file list that are not a path below the "
                                      "site root were not processed:") +
                        " " + std::to_string(count) + "\n" + named);
}

// The folders of the run's targets. A missing level is made one at a time from the top, below
// the output folder (which exists) and never above it. A folder found or made once is not looked
// at again in the run: a site of many pages in a few folders would pay a look for every page. A
// level that cannot be made is left to the transformation, which then names the reason.
class TargetFolders {
  public:
    explicit TargetFolders(const std::string& outputFolder) : outputFolder_(outputFolder) {}

    void Make(const std::string& entry) {
        const std::size_t last = entry.rfind('/');
        if (last == std::string::npos) {
            return;
        }
        const std::string folder = entry.substr(0, last);
        if (known_.count(folder) != 0) {
            return;
        }
        if (!platform::DirectoryExists(platform::JoinPath(outputFolder_, folder))) {
            for (std::size_t at = entry.find('/'); at <= last; at = entry.find('/', at + 1)) {
                const std::string level = platform::JoinPath(outputFolder_, entry.substr(0, at));
                if (!platform::DirectoryExists(level) && !platform::CreateDir(level)) {
                    return;
                }
            }
        }
        known_.insert(folder);
    }

  private:
    const std::string& outputFolder_;
    std::unordered_set<std::string> known_;
};

// What the window shows of the run. Bringing the bar, the results list and the Files page up to
// date after every file costs more than a small page itself (the bar repaints at once, the lists
// lay out again, the count reads its word from the language file), so they follow the run a few
// times a second, before anything the run asks or reports, and at its end.
class RunProgress {
  public:
    RunProgress(TmainForm& form, const std::string& outputFolder, const std::string& siteRoot)
        : form_(form), outputFolder_(outputFolder), siteRoot_(siteRoot) {}
    RunProgress(const RunProgress&) = delete;
    RunProgress& operator=(const RunProgress&) = delete;

    void Protected(const std::string& entry) { protected_.push_back(entry); }
    // A file's turn has reached its end.
    void Handled() {
        ++handled_;
        if (!shown_.isValid() || shown_.hasExpired(kShowEveryMs)) {
            Show();
        }
    }
    void Show() {
        for (const std::string& entry : protected_) {
            form_.AddResult(entry, outputFolder_, siteRoot_);
        }
        protected_.clear();
        form_.UpdateFileButtons();
        form_.progrBar->setValue(handled_);
        shown_.start();
    }

  private:
    static constexpr qint64 kShowEveryMs = 100;

    TmainForm& form_;
    const std::string& outputFolder_;
    const std::string& siteRoot_;
    std::vector<std::string> protected_;
    int handled_ = 0;
    QElapsedTimer shown_;
};

}  // namespace

void TmainForm::ProtectListedFiles(const std::string& outputFolder, const std::string& siteRoot) {
    const engine::TagPairTable table = BuildTagPairTable(*this);
    TppForm& picker = *app_.ppForm();
    TreprForm& prompt = *app_.reprForm();
    picker.ClearFiles();
    ReportUnusableEntries(*fileList);
    bool yesForAll = false;
    bool noForAll = false;
    RunProgress progress(*this, outputFolder, siteRoot);
    TargetFolders folders(outputFolder);
    // The list's count and entries are read anew on every pass.
    for (int i = 0; i < FileCount(*fileList); ++i) {
        const std::string entry = FileEntry(*fileList, i);
        if (IsUsableEntry(entry)) {
            const std::string source = platform::JoinPath(siteRoot, entry);
            const SourceLook look = LookAtSource(source);
            if (look.isProtected && !yesForAll) {
                if (noForAll) {
                    continue;
                }
                progress.Show();
                prompt.Memo1->clear();
                prompt.Memo1->appendPlainText(platform::ToScreen(source));
                const int answer = prompt.exec();
                if (answer == platform::mrNoToAll) {
                    noForAll = true;
                    continue;
                }
                if (answer == platform::mrNo) {
                    continue;
                }
                if (answer == platform::mrYesToAll) {
                    yesForAll = true;
                }
            }
            if (!look.exists) {
                // Nothing was written for it, so it is recorded nowhere.
                progress.Show();
                Boxes().ShowMessage(LocalizedText("msg", "nosource",
                                                  "The source file was not found and was not "
                                                  "protected:") +
                                    " " + source);
            } else {
                const std::string target = platform::JoinPath(outputFolder, entry);
                folders.Make(entry);
                bool failed = false;
                std::string reason;
                try {
                    engine::ProtectionOptions options = CollectProtectionOptions(*this, table);
                    engine::ProtectHtmlFile(source, target, options);
                } catch (const std::exception& error) {
                    failed = true;
                    reason = error.what();
                }
                if (failed) {
                    progress.Show();
                    ShowRunFailure(entry, reason);
                } else {
                    progress.Protected(entry);
                    picker.AddFile(entry);
                }
            }
        }
        progress.Handled();
        // Here the window repaints and Terminate, a menu command or a close is seen.
        QCoreApplication::processEvents();
        if (stopRequested) {
            progress.Show();
            Boxes().ShowMessage(
                LocalizedText("msg", "encstop", "Encryption terminated by your request."));
            break;
        }
    }
    progress.Show();
}

void TmainForm::PasswordStep(const std::string& outputFolder) {
    const std::string password = FromScreen(edit_passw->text());
    if (password.empty()) {
        Boxes().ShowMessage(
            "Empty password is not allowed. Either enter it in \"Encryption type\" page of "
            "disable password protection there.");
        return;
    }
    // A password that no page could ever be opened with is refused before anything is asked.
    try {
        engine::CheckPagePassword(password, true);
    } catch (const engine::EngineError& refused) {
        Boxes().ShowMessage(std::string("This password cannot protect a page: ") + refused.what());
        return;
    }
    if (password.size() < 5 &&
        Boxes().MessageDlg("Password lenght is too short (less 5 chars). Do you wish to protect "
                           "the file with such password?",
                           platform::mtConfirmation, platform::mbYesNo) == platform::mrNo) {
        return;
    }
    if (ResultCount() == 0) {
        return;
    }
    TppForm& picker = *app_.ppForm();
    bool ticked = false;
    for (const char* name : {"index.htm", "index.html", "default.htm", "default.html"}) {
        for (int i = 0; i < picker.FileCount() && !ticked; ++i) {
            if (EqualWithoutCase(picker.File(i), name)) {
                picker.SetChecked(i, true);
                ticked = true;
            }
        }
    }
    if (picker.exec() != platform::mrOk) {
        return;
    }
    // An entry listed twice is one target: it gets one password page, not a page of a page.
    std::set<std::string> done;
    for (int i = picker.FileCount() - 1; i >= 0; --i) {
        if (!picker.Checked(i)) {
            continue;
        }
        const std::string entry = picker.File(i);
        const std::string target = platform::JoinPath(outputFolder, entry);
        if (!done.insert(target).second) {
            continue;
        }
        try {
            engine::PasswordProtectHtmlFile(target, target, password);
        } catch (const std::exception& error) {
            Boxes().ShowMessage("The password page could not be written for the file " + entry +
                                ":\n\n" + error.what());
        }
    }
}

void TmainForm::Button14Click() {
    stopRequested = true;
}

}  // namespace veil::app
