// Speed and memory of the page protection engine, against a plain copy of the same bytes.
//
//   engine_bench [--size-mib 64] [--pages 10000] [--memory-mib 256] [--dir FOLDER] [--repeat 5]
//                [--set scalar|sse2|avx2]
//
// Every figure compares like with like: the copy and every protection write into a file that does
// not exist yet (it is removed, untimed, before each run), and the site of small pages is
// protected into a new folder, against copying it into a new folder (in this process, and with
// cp -r). Each row is the median of --repeat runs, with the fastest and slowest beside it.
// Last, the peak resident memory of each
// transformation of a very large page and of a password page, each measured in a child process of
// its own (getrusage of the child), so that one measurement never inherits another's pages.
// Goals: e-mail links within 2 times the copy, all links and whole page within 4 times; the site
// (e-mail links) within 1.5 times its copy; the password page within 1.5 times the whole page of
// the same page; peak memory under 16 MiB whatever the page size; the password page under 3 times
// the page size.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

#include "engine/error.h"
#include "engine/instruction_set.h"
#include "engine/password.h"
#include "engine/protect.h"

namespace {

using namespace veil::engine;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kMiB = 1024 * 1024;

// ---- generated pages ----

class Words {
public:
    explicit Words(std::uint32_t seed) : x_(seed) {}
    std::uint32_t Next() {
        x_ = x_ * 1664525u + 1013904223u;
        return x_ >> 8;
    }
    const char* Word() {
        static const char* const kWords[] = {
            "garden", "roses", "members", "the", "and", "of", "spring", "meeting", "club", "photos",
            "contact", "news", "tulips", "a", "for", "to", "season", "prize", "show", "visit",
            "caf\xc3\xa9", "M\xc3\xbcller", "information", "summer", "lecture", "trip", "join", "us"};
        return kWords[Next() % (sizeof kWords / sizeof kWords[0])];
    }

private:
    std::uint32_t x_;
};

// One block of a page: headings, paragraphs, ordinary and mailto links, a list, a script.
void AppendBlock(std::string& out, Words& w, std::uint64_t n) {
    const std::string id = std::to_string(n);
    out += "<h2>Section " + id + "</h2>\n<p>";
    for (int i = 0; i < 40; ++i) {
        out += w.Word();
        out += ' ';
        if (i == 12) out += "<a href=\"https://www.garden.example/page" + id + ".html\">read more</a> ";
        if (i == 25) out += "<b>important</b> ";
    }
    out += "</p>\n<p>Write to <a href=\"mailto:member" + id + "@garden.example\">member " + id +
           "</a> or <a href=\"mailto:info@garden.example?subject=Section%20" + id + "\">the office</a>.</p>\n";
    out += "<ul>\n";
    for (int i = 0; i < 4; ++i) {
        out += "  <li><a href=\"item" + std::to_string(i) + ".html\" class=\"nav\">";
        out += w.Word();
        out += "</a></li>\n";
    }
    out += "</ul>\n";
    if (n % 4 == 0) {
        out += "<script type=\"text/javascript\">\n  var counter" + id +
               " = 0; function bump() { counter" + id + "++; if (counter" + id +
               " > 3) { document.title = 'x'; } }\n</script>\n";
    }
}

const char* const kHead =
    "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>Garden Club</title>\n"
    "<link rel=\"stylesheet\" href=\"style.css\">\n<script>function menu() { return \"<body>\"; }</script>\n"
    "</head>\n<body class=\"page\">\n";
const char* const kTail = "<p>The end.</p>\n</body>\n</html>\n";

void WriteAll(int fd, const char* data, std::size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, data, n);
        if (w < 0) {
            std::perror("write");
            std::exit(1);
        }
        data += w;
        n -= static_cast<std::size_t>(w);
    }
}

// A page of about `bytes` bytes, written block by block so that this process stays small.
void GeneratePage(const std::string& path, std::size_t bytes, std::uint32_t seed) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
        std::perror(path.c_str());
        std::exit(1);
    }
    Words w(seed);
    std::string chunk = kHead;
    std::size_t written = 0;
    for (std::uint64_t n = 0; written + chunk.size() + std::strlen(kTail) < bytes; ++n) {
        AppendBlock(chunk, w, n);
        if (chunk.size() >= 256 * 1024) {
            WriteAll(fd, chunk.data(), chunk.size());
            written += chunk.size();
            chunk.clear();
        }
    }
    chunk += kTail;
    WriteAll(fd, chunk.data(), chunk.size());
    ::close(fd);
}

// A page whose one link start tag never ends: every byte after "<a " belongs to the capture.
void GenerateUnclosedLinkPage(const std::string& path, std::size_t bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
        std::perror(path.c_str());
        std::exit(1);
    }
    std::string chunk = "<html><body><p>Mail <a href=\"mailto:open@garden.example\" title=\"";
    Words w(7);
    std::size_t written = 0;
    while (written < bytes) {
        while (chunk.size() < 256 * 1024) {
            chunk += w.Word();
            chunk += ' ';
        }
        WriteAll(fd, chunk.data(), chunk.size());
        written += chunk.size();
        chunk.clear();
    }
    ::close(fd);
}

// ---- measurements ----

void PlainCopy(const std::string& from, const std::string& to) {
    const int in = ::open(from.c_str(), O_RDONLY);
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0) {
        std::perror("copy");
        std::exit(1);
    }
    static std::vector<char> buffer(kDefaultBufferSize);
    for (;;) {
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got <= 0) break;
        WriteAll(out, buffer.data(), static_cast<std::size_t>(got));
    }
    ::close(in);
    ::close(out);
}

// The times of one row, in seconds, one per run.
struct Runs {
    std::vector<double> seconds;

    double Median() const {
        std::vector<double> s = seconds;
        std::sort(s.begin(), s.end());
        const std::size_t n = s.size();
        return n % 2 == 1 ? s[n / 2] : (s[n / 2 - 1] + s[n / 2]) / 2;
    }
    double Fastest() const { return *std::min_element(seconds.begin(), seconds.end()); }
    double Slowest() const { return *std::max_element(seconds.begin(), seconds.end()); }
};

// Runs `work` `repeat` times, each after an untimed `prepare` (which removes the previous
// output, so that every run writes new files).
Runs Time(const std::function<void()>& prepare, const std::function<void()>& work, int repeat) {
    Runs runs;
    for (int i = 0; i < repeat; ++i) {
        prepare();
        const auto start = Clock::now();
        work();
        runs.seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    return runs;
}

// Starts argv[0] (looked up on the search path) with its arguments as a list, never through a
// shell; returns what it wrote on standard output, or nothing when it could not run or failed.
std::optional<std::string> RunProgram(const std::vector<std::string>& args) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    std::string out;
    if (spawned == 0) {
        char chunk[4096];
        for (ssize_t got; (got = ::read(pipeFds[0], chunk, sizeof chunk)) > 0;)
            out.append(chunk, got);
    }
    ::close(pipeFds[0]);
    if (spawned != 0)
        return std::nullopt;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return std::nullopt;
    }
    return out;
}

// Peak resident memory of `work` run in a child of its own, in KiB; -1 when the child failed.
long PeakKiB(const std::function<void()>& work) {
    std::fflush(stdout);
    const pid_t pid = ::fork();
    if (pid == 0) {
        try {
            work();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            ::_exit(1);
        }
        ::_exit(0);
    }
    int status = 0;
    struct rusage usage {};
    if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return -1;
    }
    return usage.ru_maxrss;
}

struct Type {
    const char* name;
    CryptType type;
    bool crHead;
    double goal;      // x the copy of the page
    double siteGoal;  // x the copy of the site into a new folder; 0 for none
};

const Type kTypes[] = {
    {"e-mail links", CryptType::ctEmailLinks, false, 2, 1.5},
    {"all links", CryptType::ctAllLinks, false, 4, 0},
    {"whole page", CryptType::ctWholePage, false, 4, 0},
    {"whole page and head", CryptType::ctWholePage, true, 4, 0},
};

ProtectionOptions OptionsFor(const Type& t) {
    ProtectionOptions o;
    o.tagPairs = DefaultTagPairTable();
    o.crType = t.type;
    o.crHead = t.crHead;
    return o;
}

const char* Verdict(double value, double goal) { return value <= goal ? "met" : "MISSED"; }

double MiB(std::uintmax_t bytes) { return static_cast<double>(bytes) / kMiB; }

void PrintHeader(const char* rate, const char* base = "x copy") {
    std::printf("  %-22s %8s %17s %9s %8s  %s\n", "", "median s", "fastest-slowest", rate, base,
                "goal");
}

// One row: the median, its spread, the rate and the ratio to `base` (no ratio when base is 0).
void PrintRow(const char* name, const Runs& r, double amount, double base,
              const std::string& tail = "") {
    char ratio[32] = "1.00";
    if (base > 0)
        std::snprintf(ratio, sizeof ratio, "%.2f", r.Median() / base);
    std::printf("  %-22s %8.3f %8.3f-%-8.3f %9.1f %8s  %s\n", name, r.Median(), r.Fastest(),
                r.Slowest(), amount / r.Median(), ratio, tail.c_str());
}

std::string Goal(double ratio, double goal) {
    char text[64];
    std::snprintf(text, sizeof text, "<= %.1f %s", goal, Verdict(ratio, goal));
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    std::size_t sizeMiB = 64;
    std::size_t pages = 10000;
    std::size_t memoryMiB = 256;
    int repeat = 5;
    std::string dir;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        const std::string v = argv[i + 1];
        if (a == "--size-mib") sizeMiB = std::stoul(v);
        else if (a == "--pages") pages = std::stoul(v);
        else if (a == "--memory-mib") memoryMiB = std::stoul(v);
        else if (a == "--repeat")
            repeat = std::max(1, std::stoi(v));
        else if (a == "--dir") dir = v;
        else if (a == "--set") {
            // The fast steps' instruction set, instead of the best the processor has.
            const auto sets = AvailableInstructionSets();
            const auto named = std::find_if(sets.begin(), sets.end(), [&](InstructionSet set) {
                return v == InstructionSetName(set);
            });
            if (named == sets.end()) {
                std::fprintf(stderr, "this processor cannot run %s\n", v.c_str());
                return 2;
            }
            ForceInstructionSet(*named);
        } else {
            std::fprintf(stderr, "unknown option %s\n", a.c_str());
            return 2;
        }
    }
    if (argc % 2 == 0) {
        std::fprintf(stderr, "option %s lacks its value\n", argv[argc - 1]);
        return 2;
    }
    const fs::path work = dir.empty() ? fs::temp_directory_path() / ("veil-bench-" + std::to_string(::getpid()))
                                      : fs::path(dir);
    fs::create_directories(work);
    const std::string big = (work / "big.html").string();
    const std::string out = (work / "big-out.html").string();
    const auto removeOut = [&] { fs::remove(out); };

    try {
        // ---- one large page ----
        GeneratePage(big, sizeMiB * kMiB, 1);
        const auto bigSize = fs::file_size(big);
        std::printf("The fast steps use %s\n", InstructionSetName(ActiveInstructionSet()));
        std::printf(
            "One page of %.1f MiB, each output a new file (median of %d runs; the machine's load "
            "makes single runs noisy)\n",
            MiB(bigSize), repeat);
        PlainCopy(big, out);  // warms the page cache for everyone alike
        const Runs copy = Time(
            removeOut, [&] { PlainCopy(big, out); }, repeat);
        PrintHeader("MiB/s");
        PrintRow("plain copy", copy, MiB(bigSize), 0);
        double wholePage = 0;
        for (const Type& t : kTypes) {
            const ProtectionOptions o = OptionsFor(t);
            const Runs r = Time(
                removeOut, [&] { ProtectHtmlFile(big, out, o); }, repeat);
            const double ratio = r.Median() / copy.Median();
            char size[48];
            std::snprintf(size, sizeof size, "  (output %.1f MiB)", MiB(fs::file_size(out)));
            PrintRow(t.name, r, MiB(bigSize), copy.Median(), Goal(ratio, t.goal) + size);
            if (t.type == CryptType::ctWholePage && !t.crHead)
                wholePage = r.Median();
        }
        const Runs pwd = Time(
            removeOut, [&] { PasswordProtectHtmlFile(big, out, "benchmark"); }, repeat);
        char vsWhole[48];
        std::snprintf(vsWhole, sizeof vsWhole, "%.2f x whole page ", pwd.Median() / wholePage);
        PrintRow("password page", pwd, MiB(bigSize), copy.Median(),
                 vsWhole + Goal(pwd.Median() / wholePage, 1.5));

        // ---- a site of small pages, into a new folder ----
        const fs::path site = work / "site";
        const fs::path siteOut = work / "site-out";
        fs::create_directories(site);
        std::vector<std::string> names;
        std::uintmax_t siteBytes = 0;
        for (std::size_t i = 0; i < pages; ++i) {
            names.push_back("page" + std::to_string(i) + ".html");
            const std::string path = (site / names.back()).string();
            GeneratePage(path, 2048 + (i * 7919) % 12288, static_cast<std::uint32_t>(i + 2));
            siteBytes += fs::file_size(path);
        }
        const auto removeSiteOut = [&] { fs::remove_all(siteOut); };
        const auto eachPage =
            [&](const std::function<void(const std::string&, const std::string&)>& f) {
                return [&, f] {
                    fs::create_directory(siteOut);
                    for (const std::string& n : names)
                        f((site / n).string(), (siteOut / n).string());
                };
            };
        std::printf(
            "\nA site of %zu pages, %.1f MiB in all, into a new folder (median of %d runs)\n",
            pages, MiB(siteBytes), repeat);
        const double dPages = static_cast<double>(pages);
        const Runs siteCopy = Time(removeSiteOut, eachPage(PlainCopy), repeat);
        PrintHeader("pages/s");
        PrintRow("plain copy", siteCopy, dPages, 0);
        const std::vector<std::string> cpArgs = {"cp", "-r", site.string(), siteOut.string()};
        std::optional<Runs> cp;
        if (RunProgram(cpArgs)) {
            cp = Time(
                removeSiteOut, [&] { RunProgram(cpArgs); }, repeat);
            PrintRow("cp -r", *cp, dPages, siteCopy.Median());
        }
        for (const Type& t : kTypes) {
            const ProtectionOptions o = OptionsFor(t);
            const Runs r =
                Time(removeSiteOut, eachPage([&o](const std::string& a, const std::string& b) {
                         ProtectHtmlFile(a, b, o);
                     }),
                     repeat);
            std::string tail;
            if (t.siteGoal > 0)
                tail = Goal(r.Median() / siteCopy.Median(), t.siteGoal);
            if (cp) {
                char vsCp[48];
                std::snprintf(vsCp, sizeof vsCp, "  (%.2f x cp -r)", r.Median() / cp->Median());
                tail += vsCp;
            }
            PrintRow(t.name, r, dPages, siteCopy.Median(), tail);
        }
        fs::remove_all(site);
        fs::remove_all(siteOut);

        // ---- peak memory ----
        const long base = PeakKiB([] {});
        const auto mem = [](long kib) { return kib < 0 ? -1.0 : static_cast<double>(kib) / 1024; };
        std::printf("\nPeak resident memory, each in a child process (an idle child: %.1f MiB)\n", mem(base));
        for (std::size_t size : {sizeMiB, memoryMiB}) {
            if (size == 0)
                continue;
            GeneratePage(big, size * kMiB, 3);
            const double pageMiB = MiB(fs::file_size(big));
            std::printf("  page of %.1f MiB\n", pageMiB);
            for (const Type& t : kTypes) {
                const ProtectionOptions o = OptionsFor(t);
                const double peak = mem(PeakKiB([&] { ProtectHtmlFile(big, out, o); }));
                std::printf("    %-22s %8.1f MiB  < 16 %s\n", t.name, peak, Verdict(peak, 16));
            }
            const double peak = mem(PeakKiB([&] { PasswordProtectHtmlFile(big, out, "benchmark"); }));
            std::printf("    %-22s %8.1f MiB  = %.2f x page, < 3 %s\n", "password page", peak, peak / pageMiB,
                        Verdict(peak / pageMiB, 3));
        }
        if (memoryMiB > 0) {
            GenerateUnclosedLinkPage(big, memoryMiB * kMiB);
            std::printf("  page of %.1f MiB whose link start tag never ends\n",
                        MiB(fs::file_size(big)));
            for (const Type& t : kTypes) {
                const ProtectionOptions o = OptionsFor(t);
                const double peak = mem(PeakKiB([&] { ProtectHtmlFile(big, out, o); }));
                std::printf("    %-22s %8.1f MiB  < 16 %s\n", t.name, peak, Verdict(peak, 16));
            }
        }
    } catch (const EngineError& e) {
        std::fprintf(stderr, "engine_bench: %s\n", e.what());
        fs::remove_all(work);
        return 1;
    }
    fs::remove_all(work);
    return 0;
}
