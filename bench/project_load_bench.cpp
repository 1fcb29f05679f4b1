// Time of loading a project file of many entries through the INI layer.
//
//   project_load_bench [--entries 10000] [--repeat 3] [--dir FOLDER] [--key-by-key 1]
//
// Writes a project file the way a save does ([Common] options, 42 tags to skip, [Files] with
// Count and the entries) and reads it back key by key the way a project load does: ver, the
// folders, 25 options, 42 tag cells, Count and every entry. Each way of reading is timed on a file
// written a moment ago and on one that has settled (older than a few seconds), best of --repeat:
// from one IniSnapshot (what a load uses), and with --key-by-key 1 also through plain IniFile
// reads, each of which reads the whole file again (slow for large files: that is the point).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include <unistd.h>

#include "platform/ini_file.h"

namespace {

using veil::platform::IniFile;
using veil::platform::IniSnapshot;
using Clock = std::chrono::steady_clock;

const char* const kOptionKeys[] = {"CrType",  "CrHEAD",    "DisCache",  "DisRobots",  "Revisit",
                                   "Expired", "DisRMouse", "RMouseStr", "DisOff",     "DisOffStr",
                                   "Copy",    "CopyStr",   "is200",     "200",        "KillFrames",
                                   "sign",    "skip128",   "IE6IT",     "disSel",     "disPrint",
                                   "stbar",   "stbarScr",  "stbarText", "stbarWidth", "stbarSpeed"};

void WriteProject(const std::string& path, int entries) {
    std::filesystem::remove(path);
    IniFile ini(path);
    ini.BeginBatch(true);
    ini.WriteString("Common", "ver", "1");
    ini.WriteString("Common", "SiteRoot", "/home/user/sites/garden club");
    ini.WriteString("Common", "FolderToSave", "/home/user/sites/garden club___protected");
    for (const char* key : kOptionKeys)
        ini.WriteString("Common", key, "1");
    for (int row = 1; row <= 21; ++row) {
        ini.WriteString("TagsToSkip", "st" + std::to_string(row), row < 4 ? "<pre" : "");
        ini.WriteString("TagsToSkip", "en" + std::to_string(row), row < 4 ? "</pre>" : "");
    }
    ini.WriteInteger("Files", "Count", entries);
    for (int i = 0; i < entries; ++i) {
        ini.WriteString(
            "Files", std::to_string(i),
            "section" + std::to_string(i % 37) + "/page-" + std::to_string(i) + ".html");
    }
    ini.CommitBatch();
}

// The reads of one project load; returns a checksum so that nothing is optimised away.
template <class Reader>
std::size_t LoadAll(const Reader& ini) {
    std::size_t sum = ini.ReadString("Common", "ver", "x").size();
    sum += ini.ReadString("Common", "SiteRoot", "").size();
    sum += ini.ReadString("Common", "FolderToSave", "").size();
    for (const char* key : kOptionKeys)
        sum += ini.ReadString("Common", key, "").size();
    for (int row = 1; row <= 21; ++row) {
        sum += ini.ReadString("TagsToSkip", "st" + std::to_string(row), "").size();
        sum += ini.ReadString("TagsToSkip", "en" + std::to_string(row), "").size();
    }
    const int count = ini.ReadInteger("Files", "Count", 0);
    for (int i = 0; i < count; ++i)
        sum += ini.ReadString("Files", std::to_string(i), "").size();
    return sum;
}

double BestSeconds(int repeat, const std::function<std::size_t()>& run, std::size_t& check) {
    double best = 1e300;
    for (int r = 0; r < repeat; ++r) {
        const auto start = Clock::now();
        check = run();
        const double s = std::chrono::duration<double>(Clock::now() - start).count();
        best = std::min(best, s);
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    int entries = 10000;
    int repeat = 3;
    bool keyByKey = false;
    std::string dir = std::filesystem::temp_directory_path().string();
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--entries") == 0)
            entries = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--repeat") == 0)
            repeat = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--key-by-key") == 0)
            keyByKey = std::atoi(argv[i + 1]) != 0;
        else if (std::strcmp(argv[i], "--dir") == 0)
            dir = argv[i + 1];
    }
    const std::string path = dir + "/veil-bench-" + std::to_string(::getpid()) + ".qvmp";
    WriteProject(path, entries);
    std::printf("project of %d entries, %ju bytes\n", entries,
                static_cast<std::uintmax_t>(std::filesystem::file_size(path)));

    for (const char* age : {"just written", "settled"}) {
        if (std::strcmp(age, "settled") == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        } else {
            WriteProject(path, entries);
        }
        std::size_t check = 0;
        const double snapshot = BestSeconds(
            repeat, [&] { return LoadAll(IniSnapshot(path)); }, check);
        std::printf("%-13s  one IniSnapshot:      %9.4f s  (check %zu)\n", age, snapshot, check);
        if (keyByKey) {
            const double perKey = BestSeconds(
                repeat, [&] { return LoadAll(IniFile(path)); }, check);
            std::printf("%-13s  IniFile, key by key:  %9.4f s  (check %zu)\n", age, perKey, check);
        }
    }
    std::filesystem::remove(path);
    return 0;
}
