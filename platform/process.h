#pragma once

#include <string>
#include <vector>

namespace veil::platform {

// Starts programs. The arguments are passed as a list, never through a shell, so a path with
// blanks or shell characters reaches the program whole; nothing waits for the program.
class ProcessStarter {
  public:
    virtual ~ProcessStarter() = default;
    // program: a path, or a name looked up on the search path. True when the program started.
    virtual bool Start(const std::string& program, const std::vector<std::string>& args);
};

// The starter in use (the real one unless a test installed another).
ProcessStarter& Processes();
// Installs a starter (not owned); nullptr restores the real one.
void SetProcessStarter(ProcessStarter* starter);

// For tests: records every start and starts nothing.
class RecordingProcessStarter : public ProcessStarter {
  public:
    struct Started {
        std::string program;
        std::vector<std::string> args;
    };
    bool Start(const std::string& program, const std::vector<std::string>& args) override;
    const std::vector<Started>& Starts() const { return starts_; }
    void Clear() { starts_.clear(); }
    // What Start answers (true by default).
    void SetResult(bool result) { result_ = result; }

  private:
    std::vector<Started> starts_;
    bool result_ = true;
};

// The full path of an executable file found on the search path (PATH), or "" when there is none.
// A name holding "/" is taken as a path and returned when it is executable.
std::string FindOnPath(const std::string& name);
// The first of xdg-open, x-www-browser, sensible-browser found on the search path; "" for none.
std::string BrowserProgram();
// The first graphical text editor found (gnome-text-editor, gedit, kate, mousepad, xed, pluma,
// featherpad), else xdg-open; "" for none.
std::string TextEditorProgram();

}  // namespace veil::platform
