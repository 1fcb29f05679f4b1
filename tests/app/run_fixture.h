#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include <QTimer>

#include "frame_fixture.h"

class QDialog;

namespace veil::app::testing {

// Answers the modal dialogs of a run (the re-protection prompt, the password file picker; no
// other) in the order they come up: each one takes the next queued action from inside its own loop.
// A dialog that comes with no action queued fails the test and is closed, so nothing hangs.
class ModalScript {
  public:
    ModalScript();
    ~ModalScript();
    ModalScript(const ModalScript&) = delete;
    ModalScript& operator=(const ModalScript&) = delete;

    void Then(std::function<void(QDialog&)> act) { actions_.push_back(std::move(act)); }
    // Presses the named button of the next dialog.
    void Press(const char* button);
    // The object names of the dialogs shown, in order.
    const std::vector<std::string>& Shown() const { return shown_; }
    std::size_t Pending() const { return actions_.size(); }

  private:
    void Poll();

    QTimer poller_;
    std::deque<std::function<void(QDialog&)>> actions_;
    std::vector<std::string> shown_;
};

// A project on disk: a site folder below the test's own folder and an output folder beside it,
// the window's project commands available and its list filled directly.
class RunTest : public FrameTest {
  protected:
    void SetUp() override;

    std::string Site() const { return Folder() + "site"; }
    std::string Out() const { return Folder() + "out"; }
    // A page of the site: plain, or already bearing the signature of a protected page.
    void Page(const std::string& entry, const std::string& body = "<p>plain</p>");
    void ProtectedPage(const std::string& entry);
    void List(const std::vector<std::string>& entries);
    void SetOutput(const std::string& folder);
    void SetSiteRoot(const std::string& folder);
    // Whole page with a password.
    void PasswordOn(const std::string& password);
    // The Encrypt button, as the user presses it.
    void Encrypt();

    std::vector<std::string> Results();
    std::vector<std::string> Candidates();
    bool Exists(const std::string& path) const;
    // The messages shown since the last call.
    std::vector<std::string> TakeShown();

    ModalScript modals_;

  private:
    std::size_t seen_ = 0;
};

// The texts of the run's messages. The failure names the entry and the reason, with its period.
std::string FailureText(const std::string& entry, const std::string& reason);
std::string NotFoundText(const std::string& source);
// How many entries cannot be used, and those of them the message names.
std::string UnusableEntriesText(std::size_t count, const std::vector<std::string>& named);
extern const char* const kNoFilesText;
extern const char* const kBadFolderText;
extern const char* const kStoppedText;
extern const char* const kShortPasswordText;
extern const char* const kEmptyPasswordText;

}  // namespace veil::app::testing
