/*
 * Finds programs on the search path and starts them detached from the calling process. Start
 * resolves the program, prepares its arguments, forks twice and then reads a pipe to learn whether
 * exec succeeded. BrowserProgram and TextEditorProgram try their names in order through FindOnPath
 * and yield a full path that Start accepts as it is. Processes() chooses between the installed
 * starter and the built-in one.
 */
#include "platform/process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/paths.h"

namespace veil::platform {

namespace {

bool IsExecutableFile(const std::string& path) {
    struct stat st {};
    // Folders usually carry the execute bit too, so the access check alone would accept them.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

ProcessStarter*& Installed() {
    static ProcessStarter* installed = nullptr;
    return installed;
}

std::string FirstFound(std::initializer_list<const char*> names) {
    for (const char* name : names) {
        std::string path = FindOnPath(name);
        if (!path.empty())
            return path;
    }
    return {};
}

}  // namespace

// Two forks, so that the program is nobody's child here and leaves no zombie behind; a pipe that
// closes on exec tells whether the program really started.
bool ProcessStarter::Start(const std::string& program, const std::vector<std::string>& args) {
    const std::string exe =
        program.find(kPathSep) != std::string::npos ? program : FindOnPath(program);
    if (exe.empty() || !IsExecutableFile(exe))
        return false;

    // Everything the children need is prepared before the fork.
    std::vector<std::string> all;
    // In a process with several threads, a forked child may call just async-signal-safe functions
    // before exec, which rules out allocating memory there.
    all.reserve(args.size() + 1);
    all.push_back(program);
    all.insert(all.end(), args.begin(), args.end());
    // These pointers lead into the strings of all, which must therefore stay unchanged until execv
    // has used them.
    std::vector<char*> argv;
    argv.reserve(all.size() + 1);
    for (std::string& arg : all)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return false;

    const pid_t child = ::fork();
    if (child < 0) {
        ::close(report[0]);
        ::close(report[1]);
        return false;
    }
    if (child == 0) {
        ::close(report[0]);
        const pid_t grandchild = ::fork();
        // The middle process exits at once, which hands the grandchild to a process that will reap
        // it. _exit skips the exit handlers and stdio buffers inherited from the parent, which
        // would otherwise run or be flushed twice.
        if (grandchild != 0) {
            if (grandchild < 0) {
                const int error = errno;
                [[maybe_unused]] const ssize_t n = ::write(report[1], &error, sizeof error);
            }
            ::_exit(0);
        }
        ::setsid();
        ::signal(SIGPIPE, SIG_DFL);
        // A signal mask survives exec, as does an ignored SIGPIPE, so both are reset lest the new
        // program inherit this one's settings.
        sigset_t none;
        ::sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execv(exe.c_str(), argv.data());
        // Reached just when execv failed, since a successful call does not return.
        const int error = errno;
        [[maybe_unused]] const ssize_t n = ::write(report[1], &error, sizeof error);
        ::_exit(127);
    }

    ::close(report[1]);
    // The parent's write end had to be closed first: while it stayed open, the read below would
    // never see end of file after a successful start.
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    ssize_t got = 0;
    do {
        got = ::read(report[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    ::close(report[0]);
    // Zero bytes means that the write ends closed with no error number sent, so exec succeeded. A
    // received number or a failed read counts as not started.
    return got == 0;
}

ProcessStarter& Processes() {
    static ProcessStarter real;
    ProcessStarter* installed = Installed();
    return installed != nullptr ? *installed : real;
}

void SetProcessStarter(ProcessStarter* starter) {
    Installed() = starter;
}

bool RecordingProcessStarter::Start(const std::string& program,
                                    const std::vector<std::string>& args) {
    starts_.push_back(Started{program, args});
    return result_;
}

std::string FindOnPath(const std::string& name) {
    if (name.empty())
        return {};
    if (name.find(kPathSep) != std::string::npos)
        return IsExecutableFile(name) ? name : "";
    const char* env = std::getenv("PATH");
    const std::string path = env != nullptr ? env : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    // For "/a::/b" the entries start at 0, 3 and 4; the one at 3 is empty and skipped. After the
    // last entry start becomes size + 1, which ends the loop.
    while (start <= path.size()) {
        std::size_t end = path.find(':', start);
        if (end == std::string::npos)
            end = path.size();
        // An empty entry would mean the current folder; a program is never taken from there.
        if (end > start) {
            const std::string candidate = JoinPath(path.substr(start, end - start), name);
            if (IsExecutableFile(candidate))
                return candidate;
        }
        start = end + 1;
    }
    return {};
}

std::string BrowserProgram() {
    return FirstFound({"xdg-open", "x-www-browser", "sensible-browser"});
}

std::string TextEditorProgram() {
    return FirstFound({"gnome-text-editor", "gedit", "kate", "mousepad", "xed", "pluma",
                       "featherpad", "xdg-open"});
}

}  // namespace veil::platform
