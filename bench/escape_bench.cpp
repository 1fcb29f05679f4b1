// Speed of the run forms of the escaping with each instruction set the processor has, on a few
// MiB of ordinary page text (words, tags, links, line breaks, some UTF-8 letters).
//
//   escape_bench [--size-mib 8] [--repeat 9] [--set scalar|sse2|avx2]
//
// Each row is the median of --repeat runs over the whole text, written to /dev/null through the
// engine's own writer, with the fastest and slowest beside it, and the speed against the scalar
// form. The generator is seeded the same before every run, so every set makes the same draws.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "engine/escape.h"
#include "engine/instruction_set.h"
#include "engine/io.h"
#include "engine/random.h"

namespace {

using namespace veil::engine;

std::string PageText(std::size_t bytes) {
    static const char* const kWords[] = {
        "garden",      "club",         "members",    "the",        "of",
        "and",         "roses",        "meeting",    "Tuesday",    "at",
        "seven",       "o'clock",      "please",     "bring",      "seeds",
        "caf\xc3\xa9", "na\xc3\xafve", "100%",       "\"quoted\"", "spring",
        "show",        "photos",       "<b>new</b>", "<br>",       "info@garden.example"};
    std::mt19937 gen(3);
    std::string text;
    text.reserve(bytes + 256);
    while (text.size() < bytes) {
        const std::size_t roll = gen() % 100;
        if (roll < 3) {
            text += "\r\n<p class=\"note\">";
        } else if (roll < 5) {
            text += "<a href=\"mailto:someone@garden.example\">write to us</a> ";
        } else if (roll < 7) {
            text += "<a href='/pages/show.htm'>the show</a> ";
        } else {
            text += kWords[gen() % std::size(kWords)];
            text += ' ';
        }
    }
    text.resize(bytes);
    return text;
}

double Seconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    std::size_t sizeMiB = 8;
    int repeat = 9;
    std::string only;  // one set alone (for a profiler), else every set
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--size-mib") {
            sizeMiB = std::max<std::size_t>(1, std::stoul(argv[i + 1]));
        } else if (a == "--repeat") {
            repeat = std::max(1, std::stoi(argv[i + 1]));
        } else if (a == "--set") {
            only = argv[i + 1];
        } else {
            std::fprintf(stderr, "unknown option %s\n", a.c_str());
            return 2;
        }
    }
    const std::string text = PageText(sizeMiB << 20);
    // The whole page is handed over in runs of a buffer's length at most, a link as one short run.
    constexpr std::size_t kRun = 64 * 1024;
    constexpr std::size_t kLink = 60;

    struct Form {
        const char* name;
        bool script;
        bool skip128;
        std::size_t run;
    };
    const Form forms[] = {{"WriteEscapedBytes", false, false, kRun},
                          {"WriteEscapedBytes, skip128", false, true, kRun},
                          {"WriteUnescapeScriptBytes", true, false, kRun},
                          {"WriteUnescapeScriptBytes, skip128", true, true, kRun},
                          {"WriteUnescapeScriptBytes, 60-byte runs", true, true, kLink}};
    std::printf("%zu MiB of page text, median of %d runs, written to /dev/null\n", sizeMiB, repeat);
    std::printf("  %-40s %-7s %9s %17s %9s %8s\n", "form", "set", "median s", "fastest-slowest",
                "MiB/s", "x scalar");
    for (const Form& form : forms) {
        double scalarMedian = 0;
        for (const InstructionSet set : AvailableInstructionSets()) {
            if (!only.empty() && only != InstructionSetName(set)) {
                continue;
            }
            ForceInstructionSet(set);
            std::vector<double> times;
            for (int r = 0; r < repeat; ++r) {
                const int fd = ::open("/dev/null", O_WRONLY);
                ByteWriter out(fd, "/dev/null");
                Rng().Seed(1'700'000'000);
                times.push_back(Seconds([&] {
                    for (std::size_t at = 0; at < text.size(); at += form.run) {
                        const std::string_view run = std::string_view(text).substr(at, form.run);
                        if (form.script) {
                            WriteUnescapeScriptBytes(run, out, form.skip128);
                        } else {
                            WriteEscapedBytes(run, out, form.skip128);
                        }
                    }
                    out.Close();
                }));
            }
            std::sort(times.begin(), times.end());
            const double median = times[times.size() / 2];
            if (set == InstructionSet::kScalar) {
                scalarMedian = median;
            }
            std::printf("  %-40s %-7s %9.4f %8.4f-%-8.4f %9.1f %8.2f\n", form.name,
                        InstructionSetName(set), median, times.front(), times.back(),
                        static_cast<double>(sizeMiB) / median,
                        scalarMedian > 0 ? scalarMedian / median : 0.0);
        }
    }
    ForceInstructionSet(std::nullopt);
    return 0;
}
