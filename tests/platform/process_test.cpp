#include "platform/process.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "platform/shell.h"
#include "temp_folder.h"

namespace veil::platform {
namespace {

// The execute bits need chmod because a stream creates plain files without them. A failed ASSERT
// leaves only this helper, not the calling test.
void MakeExecutable(const std::string& path, const std::string& script) {
    WriteBytes(path, script);
    ASSERT_EQ(chmod(path.c_str(), 0755), 0);
}

// Sees only that the file exists, not that it is complete, so a script whose output is read must
// make the file appear in one step. The steady clock keeps the deadline independent of changes to
// the system time.
bool WaitForFile(const std::string& path, std::chrono::seconds deadline) {
    const auto until = std::chrono::steady_clock::now() + deadline;
    while (std::chrono::steady_clock::now() < until) {
        if (std::filesystem::exists(path))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Sets PATH for one test and puts the old value back.
class PathVariable {
  public:
    explicit PathVariable(const std::string& value) {
        // The old value is copied before setenv, which may invalidate the pointer from getenv. The
        // null check matters because a string cannot be built from a null pointer.
        if (const char* old = std::getenv("PATH"))
            old_ = old;
        setenv("PATH", value.c_str(), 1);
    }
    ~PathVariable() { setenv("PATH", old_.c_str(), 1); }

  private:
    std::string old_;
};

TEST(ProcessStarter, ArgumentsReachTheProgramWholeWithoutAShell) {
    TempFolder folder;
    const std::string dir = folder / "with blank;dir";
    std::filesystem::create_directory(dir);
    const std::string program = dir + "/record args.sh";
    // The script finds its own folder through $0 and writes the argument count, then one argument
    // per line. It writes to argv.tmp and renames it, so argv.txt is never seen half written.
    MakeExecutable(
        program,
        "#!/bin/sh\n"
        "d=$(dirname \"$0\")\n"
        "printf '%s\\n' \"$#\" \"$@\" > \"$d/argv.tmp\" && mv \"$d/argv.tmp\" \"$d/argv.txt\"\n");
    // This file would appear only if a shell interpreted the arguments: one hides a touch after
    // ";", another inside "$(...)". A shell would also expand the bare "*" to file names.
    const std::string marker = folder / "shell ran";
    const std::vector<std::string> args = {dir + "/page one;touch '" + marker + "'.htm",
                                           "$(touch '" + marker + "')", "*", ""};
    ASSERT_TRUE(Processes().Start(program, args));
    ASSERT_TRUE(WaitForFile(dir + "/argv.txt", std::chrono::seconds(20)));
    std::istringstream lines(ReadBytes(dir + "/argv.txt"));
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "4");
    for (const std::string& expected : args) {
        std::getline(lines, line);
        EXPECT_EQ(line, expected);
    }
    EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST(ProcessStarter, ProgramIsFoundOnTheSearchPath) {
    TempFolder folder;
    MakeExecutable(folder / "veil-fake-editor", "#!/bin/sh\ntouch \"$1\"\n");
    // path() ends in "/", which is cut off to give a plain PATH entry. The system folders stay on
    // the list because the script itself needs touch.
    PathVariable path(folder.path().substr(0, folder.path().size() - 1) + ":/usr/bin:/bin");
    ASSERT_TRUE(Processes().Start("veil-fake-editor", {folder / "opened file.txt"}));
    EXPECT_TRUE(WaitForFile(folder / "opened file.txt", std::chrono::seconds(20)));
}

TEST(ProcessStarter, MissingOrNotExecutableProgramDoesNotStart) {
    TempFolder folder;
    WriteBytes(folder / "plain.sh", "#!/bin/sh\n");
    EXPECT_FALSE(Processes().Start(folder / "none", {}));
    EXPECT_FALSE(Processes().Start(folder / "plain.sh", {}));
    EXPECT_FALSE(Processes().Start("veil-no-such-program-anywhere", {}));
    // This file exists and is executable, so a lookup alone would accept it; the failure comes
    // only when the system tries to run it, and Start has to pass that on.
    MakeExecutable(folder / "badinterp.sh", "#!/no/such/interpreter\n");
    EXPECT_FALSE(Processes().Start(folder / "badinterp.sh", {}));
}

TEST(ProcessStarter, RecordingStandInStartsNothing) {
    RecordingProcessStarter recorder;
    SetProcessStarter(&recorder);
    EXPECT_TRUE(Processes().Start("/usr/bin/false", {"a b", "c"}));
    // The result applies to later calls, and a call that returns false is still recorded, hence
    // two entries below.
    recorder.SetResult(false);
    EXPECT_FALSE(Processes().Start("gedit", {}));
    SetProcessStarter(nullptr);
    ASSERT_EQ(recorder.Starts().size(), 2u);
    EXPECT_EQ(recorder.Starts()[0].program, "/usr/bin/false");
    EXPECT_EQ(recorder.Starts()[0].args, (std::vector<std::string>{"a b", "c"}));
    EXPECT_EQ(recorder.Starts()[1].program, "gedit");
    EXPECT_NE(&Processes(), &recorder);
}

TEST(ProcessStarter, BrowserAndEditorAreTheFirstFound) {
    TempFolder folder;
    const std::string bin = folder.path().substr(0, folder.path().size() - 1);
    {
        // PATH holds nothing but the still empty folder, so even "sh" must not be found: the
        // lookup has no built-in places to fall back on.
        PathVariable path(bin);
        EXPECT_EQ(BrowserProgram(), "");
        EXPECT_EQ(TextEditorProgram(), "");
        EXPECT_EQ(FindOnPath("sh"), "");
    }
    MakeExecutable(folder / "sensible-browser", "#!/bin/sh\n");
    MakeExecutable(folder / "x-www-browser", "#!/bin/sh\n");
    // Present but not executable, so it is passed over and x-www-browser wins over
    // sensible-browser. Once it becomes executable below, it comes first. All candidates share one
    // folder, so the order is that of the program names, not of PATH.
    WriteBytes(folder / "xdg-open", "not executable");
    MakeExecutable(folder / "xdg-open-not", "#!/bin/sh\n");
    {
        PathVariable path(bin);
        EXPECT_EQ(BrowserProgram(), folder / "x-www-browser");
        EXPECT_EQ(TextEditorProgram(), "");
    }
    MakeExecutable(folder / "xdg-open", "#!/bin/sh\n");
    MakeExecutable(folder / "mousepad", "#!/bin/sh\n");
    MakeExecutable(folder / "kate", "#!/bin/sh\n");
    {
        PathVariable path(":" + bin);  // an empty entry never means the current folder
        EXPECT_EQ(BrowserProgram(), folder / "xdg-open");
        EXPECT_EQ(TextEditorProgram(), folder / "kate");
        EXPECT_EQ(FindOnPath(folder / "kate"), folder / "kate");
        EXPECT_EQ(FindOnPath(""), "");
    }
}

TEST(ShellOpen, GoesThroughTheSeam) {
    RecordingShellOpener recorder;
    SetShellOpener(&recorder);
    // Web address and file path take the same route, and the blank in "/out/a b.htm" is recorded
    // unescaped.
    ShellOpen("https://veilmark.quorvane.example/");
    ShellOpen("/out/a b.htm");
    SetShellOpener(nullptr);
    EXPECT_EQ(recorder.Opened(),
              (std::vector<std::string>{"https://veilmark.quorvane.example/", "/out/a b.htm"}));
    EXPECT_NE(&Shell(), &recorder);
}

}  // namespace
}  // namespace veil::platform
