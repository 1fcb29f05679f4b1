// Time of adding a site's files to the file list by folder, with subfolders.
//
//   folder_add_bench [--files 10000] [--folders 100] [--repeat 3]
//
// Lays out a site of --files pages spread over --folders subfolders (plus one image beside each
// page, which the mask "*.htm" leaves out), then times on the main window: the walk that fills an
// empty list, and the same walk again with every file already listed (each one looked up and
// skipped). Best of --repeat; the list is emptied before each first walk. Then once more with
// the window on the screen (offscreen): the walk into an empty list up to the list painted, and
// the longest stretch of it in which the window could not paint (took no events).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTimer>

#include "app/application.h"
#include "app/mainForm.h"
#include "platform/code_page.h"
#include "platform/paths.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    int files = 10000;
    int folders = 100;
    int repeat = 3;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--files") == 0)
            files = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--folders") == 0)
            folders = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--repeat") == 0)
            repeat = std::atoi(argv[i + 1]);
    }
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication qt(argc, argv);

    const std::filesystem::path base = std::filesystem::temp_directory_path() /
                                       ("veil-bench-" + std::to_string(::getpid()));
    const std::string site = (base / "site").string();
    for (int i = 0; i < files; ++i) {
        const std::filesystem::path folder =
            base / "site" / ("part" + std::to_string(i % folders)) / "pages";
        std::filesystem::create_directories(folder);
        std::ofstream(folder / ("page-" + std::to_string(i) + ".htm")) << "<html></html>";
        std::ofstream(folder / ("photo-" + std::to_string(i) + ".gif")) << "GIF89a";
    }
    veil::platform::SetProgramFolder((base / "program").string());
    std::filesystem::create_directories(base / "program");
    // The new-project wizard stays closed when the window is shown.
    std::ofstream(base / "program" / "settings.ini") << "[Common]\r\nuseNPW=0\r\n";

    veil::app::Application app({});
    app.CreateForms();
    veil::app::TmainForm& form = *app.mainForm();
    form.edit_SiteRoot->setText(veil::platform::ToScreen(site));

    double first = 1e300;
    double again = 1e300;
    for (int r = 0; r < repeat; ++r) {
        form.fileList->clear();
        auto start = Clock::now();
        form.AddFolderTree(site, "*.htm");
        first = std::min(first, Seconds(start));
        start = Clock::now();
        form.AddFolderTree(site, "*.htm");
        again = std::min(again, Seconds(start));
    }
    std::printf("site of %d pages in %d folders: %d entries listed\n", files, folders,
                form.fileList->count());
    std::printf("walk into an empty list:       %8.4f s\n", first);
    std::printf("walk with every file listed:   %8.4f s\n", again);

    form.show();
    form.PageControl1->setCurrentWidget(form.TabSheet1);
    form.fileList->clear();
    QApplication::processEvents();
    // A timer that fires whenever the window takes its events.
    QTimer looks;
    looks.setInterval(0);
    QElapsedTimer sinceLook;
    qint64 longest = 0;
    int count = 0;
    QObject::connect(&looks, &QTimer::timeout, [&] {
        longest = std::max(longest, sinceLook.restart());
        ++count;
    });
    looks.start();
    const auto start = Clock::now();
    sinceLook.start();
    form.AddFolderTree(site, "*.htm");
    longest = std::max(longest, sinceLook.elapsed());
    const int looksDuring = count;
    looks.stop();
    QApplication::processEvents();
    const double shown = Seconds(start);
    std::printf(
        "window shown, walk to painted: %8.4f s (events taken %d times, at most %lld ms "
        "apart)\n",
        shown, looksDuring, static_cast<long long>(longest));
    form.hide();
    std::filesystem::remove_all(base);
    return 0;
}
