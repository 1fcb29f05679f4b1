#pragma once

#include <string>
#include <vector>

namespace veil::platform {

// The desktop's "open": a file with the program associated with its type, a web address in the
// browser, a "mailto:" address in the mail program. The result is not reported.
class ShellOpener {
  public:
    virtual ~ShellOpener() = default;
    // A text with a scheme ("https://...", "mailto:...", "file:...") is an address; anything else
    // is a local file path (a relative one from the current folder).
    virtual void Open(const std::string& fileOrAddress);
};

// For tests: records every text and opens nothing.
class RecordingShellOpener : public ShellOpener {
  public:
    void Open(const std::string& fileOrAddress) override { opened_.push_back(fileOrAddress); }
    const std::vector<std::string>& Opened() const { return opened_; }

  private:
    std::vector<std::string> opened_;
};

// The opener in use; nullptr restores the real one (QDesktopServices::openUrl).
ShellOpener& Shell();
void SetShellOpener(ShellOpener* opener);

// Shell().Open(fileOrAddress).
void ShellOpen(const std::string& fileOrAddress);

}  // namespace veil::platform
