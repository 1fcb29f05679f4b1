// Time of a protection run through the main window against the engine's own loop over the same
// pages, so that what the window adds per file (the prompt test, the lists, the progress bar,
// the pending events) shows.
//
//   run_bench [--pages 2000] [--repeat 5] [--dir FOLDER]
//
// Writes a site of small pages in one folder and in folders below it, then --repeat rounds of a
// pair, in turn so that a shared machine's drift falls on both alike: ProtectHtmlFile over every
// page with the options the window gives, and Encrypt pressed in the real window (offscreen) over
// the same list into a fresh output folder. Prints the median of each, in wall time and in the
// process's processor time, and the median of the rounds' ratios. The results list, which every
// run appends to without doubles, is emptied before each window run.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

#include "app/application.h"
#include "app/fileList.h"
#include "app/mainForm.h"
#include "app/protectionOptions.h"
#include "platform/message_boxes.h"
#include "platform/paths.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Every message counts: a bench run that reports something measured the wrong thing.
class CountingBoxes : public veil::platform::MessageBoxes {
  public:
    void ShowMessage(const std::string&) override { ++shown; }
    int MessageDlg(const std::string&, veil::platform::MsgDlgType, int) override {
        ++shown;
        return veil::platform::mrNo;
    }
    void ShowError(const std::string&) override { ++shown; }
    int shown = 0;
};

// Wall time, and the processor time of the whole process, which a loaded machine disturbs less.
struct Timing {
    double wall = 0;
    double cpu = 0;
};

Timing Measure(const std::function<void()>& prepare, const std::function<void()>& run) {
    prepare();
    const auto start = Clock::now();
    const std::clock_t cpuStart = std::clock();
    run();
    return {std::chrono::duration<double>(Clock::now() - start).count(),
            static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC};
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    int pages = 2000;
    int repeat = 5;
    std::string dir = fs::temp_directory_path().string();
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--pages") == 0) {
            pages = std::atoi(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--repeat") == 0) {
            repeat = std::atoi(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--dir") == 0) {
            dir = argv[i + 1];
        }
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication qt(argc, argv);
    const std::string work = dir + "/veil-run-bench-" + std::to_string(::getpid());
    const std::string site = work + "/site";
    const std::string out = work + "/out";
    fs::create_directories(work + "/program");
    std::vector<std::string> entries;
    for (int i = 0; i < pages; ++i) {
        const std::string folder = "d" + std::to_string(i % 20);
        fs::create_directories(site + "/" + folder);
        const std::string entry = folder + "/page" + std::to_string(i) + ".htm";
        std::ofstream(site + "/" + entry, std::ios::binary)
            << "<html><head><title>Page " << i << "</title></head><body><h1>Page " << i
            << "</h1><p>Write to <a href=\"mailto:info@example.org\">info@example.org</a> or "
               "read <a href=\"other.htm\">the other page</a>.</p></body></html>\n";
        entries.push_back(entry);
    }
    std::printf("site of %d pages in 20 folders\n", pages);

    veil::platform::SetProgramFolder(work + "/program");
    // The new-project wizard stays closed at start-up.
    std::ofstream(work + "/program/settings.ini", std::ios::binary) << "[Common]\r\nuseNPW=0\r\n";
    CountingBoxes boxes;
    veil::platform::SetMessageBoxes(&boxes);
    Timing engine;
    Timing window;
    Timing ratio;
    {
        veil::app::Application app({});
        app.CreateForms();
        veil::app::TmainForm& form = *app.mainForm();
        form.show();
        QApplication::processEvents();
        form.edit_SiteRoot->setText(QString::fromStdString(site));
        form.edit_FolderToSave->setText(QString::fromStdString(out));
        for (const std::string& entry : entries) {
            veil::app::AppendFileEntry(*form.fileList, entry);
        }
        form.Button1->setEnabled(true);
        const auto freshOutput = [&] {
            fs::remove_all(out);
            fs::create_directories(out);
            for (int f = 0; f < 20; ++f) {
                fs::create_directories(out + "/d" + std::to_string(f));
            }
        };
        const auto engineLoop = [&] {
            const veil::engine::TagPairTable table = veil::app::BuildTagPairTable(form);
            for (const std::string& entry : entries) {
                veil::engine::ProtectHtmlFile(site + "/" + entry, out + "/" + entry,
                                              veil::app::CollectProtectionOptions(form, table));
            }
        };
        // The output folder is made afresh last, right before the clock starts, for both alike.
        const auto freshRun = [&] {
            form.ClearResults();
            freshOutput();
        };
        std::vector<Timing> engineRounds;
        std::vector<Timing> windowRounds;
        const auto windowRun = [&] { form.Button1->click(); };
        for (int r = 0; r < std::max(1, repeat); ++r) {
            // Each goes first in every other round, so neither always meets what the other left.
            if (r % 2 == 0) {
                engineRounds.push_back(Measure(freshOutput, engineLoop));
                windowRounds.push_back(Measure(freshRun, windowRun));
            } else {
                windowRounds.push_back(Measure(freshRun, windowRun));
                engineRounds.push_back(Measure(freshOutput, engineLoop));
            }
            std::fprintf(stderr, "  round %d: engine %.3f s (cpu %.3f), window %.3f s (cpu %.3f)\n",
                         r + 1, engineRounds.back().wall, engineRounds.back().cpu,
                         windowRounds.back().wall, windowRounds.back().cpu);
        }
        const auto median = [](const std::vector<Timing>& rounds, double Timing::*part) {
            std::vector<double> values;
            for (const Timing& t : rounds) {
                values.push_back(t.*part);
            }
            return Median(values);
        };
        const auto medianRatio = [&](double Timing::*part) {
            std::vector<double> values;
            for (std::size_t r = 0; r < engineRounds.size(); ++r) {
                values.push_back(windowRounds[r].*part / engineRounds[r].*part);
            }
            return Median(values);
        };
        engine = {median(engineRounds, &Timing::wall), median(engineRounds, &Timing::cpu)};
        window = {median(windowRounds, &Timing::wall), median(windowRounds, &Timing::cpu)};
        ratio = {medianRatio(&Timing::wall), medianRatio(&Timing::cpu)};
        if (form.ResultCount() != pages || boxes.shown != 0) {
            std::fprintf(stderr, "the run did not protect every page (%d results, %d messages)\n",
                         form.ResultCount(), boxes.shown);
            return 1;
        }
        form.hide();
    }
    veil::platform::SetMessageBoxes(nullptr);
    std::printf("engine loop:          %8.3f s  %7.1f us a page  (cpu %.3f s)\n", engine.wall,
                1e6 * engine.wall / pages, engine.cpu);
    std::printf("run through window:   %8.3f s  %7.1f us a page  (cpu %.3f s)\n", window.wall,
                1e6 * window.wall / pages, window.cpu);
    std::printf("window / engine:      %8.2f  (cpu %.2f; medians of the rounds' ratios)\n",
                ratio.wall, ratio.cpu);
    fs::remove_all(work);
    return 0;
}
