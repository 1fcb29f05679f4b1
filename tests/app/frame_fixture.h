#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QAction>
#include <QDialog>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include "app/application.h"
#include "app/mainForm.h"
#include "platform/file_dialogs.h"
#include "platform/message_boxes.h"
#include "platform/process.h"

namespace veil::app::testing {

// Each test owns its world: a temporary program folder, answering message boxes and file
// pickers, a process starter that records and starts nothing, and a search path that holds one
// browser, "xdg-open", in the temporary folder.
//
// Without a settings file the start-up timer opens the new-project wizard. A test that does not
// drive it through RunModal gets it cancelled at once, as a user closing it would, and can count
// how often that happened.
class FrameTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Creates the application object and its windows (FormCreate runs), then shows the main
    // window (FormShow runs).
    void Start(std::vector<std::string> arguments = {});
    // As Start, without showing the main window.
    void Create(std::vector<std::string> arguments = {});
    // The start-up timer's tick, without waiting 750 ms (again later: the change marks cleared).
    void FireStartupTimer();
    // Closes the main window as its close box would; true when it closed.
    bool CloseWindow();

    TmainForm& Form();
    Application& App() { return *app_; }
    std::string Folder() const;  // with trailing "/"
    std::string SettingsPath() const { return Folder() + "settings.ini"; }
    std::string BrowserPath() const { return Folder() + "bin/xdg-open"; }
    void WriteFile(const std::string& path, const std::string& bytes) const;
    std::string ReadFile(const std::string& path) const;
    // A language file in the program folder's Lang folder, and the choice of a language in the
    // settings file ([main] lang).
    void WriteLanguage(const std::string& name, const std::string& content) const;
    void ChooseLanguage(const std::string& name) const;
    // Removes the browser from the search path.
    void RemoveBrowser() const;

    // Controls and items, by object name; they must exist (and, to be used, be enabled).
    template <class W>
    W* Find(const char* name) {
        W* widget = Form().findChild<W*>(QString::fromLatin1(name));
        if (widget == nullptr) {
            throw std::runtime_error(std::string("no control named ") + name);
        }
        return widget;
    }
    QAction* Item(const char* name);
    void Trigger(const char* name);        // an enabled menu item
    void Click(const char* name);          // an enabled push button
    void Tick(const char* name, bool on);  // an enabled check box, as the user clicks it
    void Type(const char* name, const QString& text);  // into an enabled edit, as the user types
    // Makes the main window the active window, so that shortcuts and focus work.
    void Activate();

    // Runs open(), which is to show a modal dialog, and act(dialog) from inside the dialog's own
    // loop. Whatever act does or fails, the dialog is closed, so a failing test does not hang.
    void RunModal(const std::function<void()>& open, const std::function<void(QWidget&)>& act);
    // Shows a dialog that lives on with exec(), lets act work on it from inside its loop and
    // returns its modal result.
    int ExecModal(QDialog& dialog, const std::function<void(QDialog&)>& act);

    // Keys as a user presses them, on the focused widget. They reach it once the window is the
    // active one with the focus in it: WaitForFocus waits for that (a loaded machine may show a
    // dialog some event turns before it activates).
    static void WaitForFocus(QWidget& window);
    // Presses Tab (Shift+Tab with back) until target has the focus, as a user reaches it.
    static void TabTo(QWidget* target, bool back = false);
    static void PressEnter();
    // The object name of the focused widget, "(none)" without one.
    static std::string FocusName();
    // The shipped quick-intro slides into the program folder's "q_intro".
    void CopySlides() const;

    // How often the wizard came up outside RunModal and was cancelled.
    int WizardsDismissed() const { return wizardsDismissed_; }

    platform::AnsweringMessageBoxes boxes_;
    platform::AnsweringFileDialogs dialogs_;
    platform::RecordingProcessStarter starter_;

  private:
    QTemporaryDir folder_;
    std::string savedPath_;
    std::unique_ptr<Application> app_;
    std::unique_ptr<QTimer> wizardGuard_;
    bool inRunModal_ = false;
    int wizardsDismissed_ = 0;
};

}  // namespace veil::app::testing
