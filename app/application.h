#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QTimer;

namespace veil::app {

class TClpProtForm;
class TForm2;
class TPwdProtForm;
class TaddFolder;
class TfolderBrowser;
class TexpressForm;
class TmainForm;
class TnewForm;
class TppForm;
class TqintroForm;
class TreprForm;
}  // namespace veil::app

namespace veil::localisation {
class TfirstForm;
}  // namespace veil::localisation

namespace veil::app {

// The application's title until the project caption first sets it.
inline constexpr const char* kApplicationTitle = "Quorvane Veilmark PRO";
// The file that the installation puts into the program folder so that the first start asks for
// the language; its content is never read.
inline constexpr const char* kFirstRunMarker = "first_run.flag";

// The application object: it names the application, creates the windows in their fixed order,
// owns them, runs the message loop and destroys the windows at the end. Each window reaches the
// others and the command line through it.
//
// The creation order is: main window, about box, add-folder dialog, first-run window, folder
// browser, new-project wizard, re-protection prompt, express protection, quick intro, clipboard
// tool, password page tool, password file picker. Only the windows that the program has are
// created; a window joins at its place in CreateForms when it is built.
class Application {
  public:
    // arguments: the command line after the program name.
    explicit Application(std::vector<std::string> arguments);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Creates the windows in order; each creation runs its own creation steps, whose errors are
    // shown in the error box without ending the start-up.
    void CreateForms();
    // Makes the main window visible (its first show runs) and takes and dispatches messages until
    // the program is asked to end. Returns 0.
    int Run();
    // Asks the message loop to end as soon as it runs; the main window's close steps do not run.
    // The request is kept until the loop has taken it: a window that opens modally before (the
    // first show's first-run window or quick intro) closes at once as cancelled, and the loop
    // that starts after it still ends.
    void Terminate();
    bool TerminateRequested() const { return terminateRequested_; }

    const std::vector<std::string>& Arguments() const { return arguments_; }
    // The first argument counts as "-e" whatever the case of its letters.
    bool ExpressOnCommandLine() const;
    // The project file named as the first argument, unless that argument is "-e".
    std::optional<std::string> ProjectOnCommandLine() const;

    // After a choice of language: the windows that are localised only when created take the
    // newly chosen language at once (the main window, the wizard, express protection, the
    // add-folder dialog and the re-protection prompt). The others take it at their next show or,
    // the folder browser, at the next start.
    void RelocalizeWindows();

    TmainForm* mainForm() const { return mainForm_.get(); }
    TForm2* Form2() const { return Form2_.get(); }
    TaddFolder* addFolder() const { return addFolder_.get(); }
    localisation::TfirstForm* firstForm() const { return firstForm_.get(); }
    TfolderBrowser* folderBrowser() const { return folderBrowser_.get(); }
    TnewForm* newForm() const { return newForm_.get(); }
    TreprForm* reprForm() const { return reprForm_.get(); }
    TqintroForm* qintroForm() const { return qintroForm_.get(); }
    TppForm* ppForm() const { return ppForm_.get(); }
    TexpressForm* expressForm() const { return expressForm_.get(); }
    TClpProtForm* ClpProtForm() const { return clpProtForm_.get(); }
    TPwdProtForm* PwdProtForm() const { return pwdProtForm_.get(); }

  private:
    std::vector<std::string> arguments_;
    std::unique_ptr<TmainForm> mainForm_;
    std::unique_ptr<TForm2> Form2_;
    std::unique_ptr<TaddFolder> addFolder_;
    std::unique_ptr<localisation::TfirstForm> firstForm_;
    std::unique_ptr<TfolderBrowser> folderBrowser_;
    std::unique_ptr<TnewForm> newForm_;
    std::unique_ptr<TreprForm> reprForm_;
    std::unique_ptr<TqintroForm> qintroForm_;
    std::unique_ptr<TppForm> ppForm_;
    std::unique_ptr<TexpressForm> expressForm_;
    std::unique_ptr<TClpProtForm> clpProtForm_;
    std::unique_ptr<TPwdProtForm> pwdProtForm_;
    bool terminateRequested_ = false;
    std::unique_ptr<QTimer> endTimer_;
};

}  // namespace veil::app
