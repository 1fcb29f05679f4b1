// The end request of a start with "-e": asked for before the message loop runs, it must survive
// the modal windows that the main window's first show opens, and still end the loop.

#include <functional>
#include <vector>

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QTimer>

#include "frame_fixture.h"
#include "hang_guard.h"
#include "platform/paths.h"

namespace veil::app::testing {
namespace {

// Runs work once when the watched window is shown.
class OnFirstShow : public QObject {
  public:
    explicit OnFirstShow(std::function<void()> work) : work_(std::move(work)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && work_) {
            auto work = std::move(work_);
            work_ = nullptr;
            work();
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    std::function<void()> work_;
};

TEST_F(FrameTest, AnEndAskedBeforeTheLoopSurvivesTheModalWindowsOfTheFirstShow) {
    Create();
    App().Terminate();
    // Stand-ins for the first-run window and the quick intro.
    QDialog first;
    QDialog intro;
    std::vector<int> results;
    OnFirstShow opener([&] {
        results.push_back(first.exec());
        results.push_back(intro.exec());
    });
    Form().installEventFilter(&opener);
    HangGuard guard;
    EXPECT_EQ(App().Run(), 0);
    EXPECT_FALSE(guard.Hung());
    // Both closed at once as cancelled; the loop ended without the close steps.
    EXPECT_EQ(results, (std::vector<int>{QDialog::Rejected, QDialog::Rejected}));
    EXPECT_FALSE(first.isVisible());
    EXPECT_FALSE(intro.isVisible());
    EXPECT_TRUE(Form().isVisible());
    EXPECT_TRUE(boxes_.Records().empty());
    EXPECT_FALSE(platform::FileExists(SettingsPath()));
    Form().removeEventFilter(&opener);
}

}  // namespace
}  // namespace veil::app::testing
