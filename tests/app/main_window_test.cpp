#include <QTabWidget>

#include "frame_fixture.h"

namespace veil::app::testing {
namespace {

TEST_F(FrameTest, PagesInTabOrder) {
    Start();
    const char* names[] = {"TabSheet1", "TabSheet4", "TabSheet2", "TabSheet3",
                           "TabSheet5", "TabSheet6", "TabSheet8", "TabSheet7"};
    const char* captions[] = {"&Files", "Encr&yption type", "&Meta tags", "Misc &options I",
                              "Misc o&ptions II", "Ta&gs to skip", "&Effects", "Res&ults"};
    auto* pages = Find<QTabWidget>("PageControl1");
    ASSERT_EQ(pages->count(), 8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(pages->widget(i)->objectName().toStdString(), names[i]);
        EXPECT_EQ(pages->tabText(i).toStdString(), captions[i]);
    }
    EXPECT_EQ(pages->currentWidget(), Find<QWidget>("TabSheet1"));
}

}  // namespace
}  // namespace veil::app::testing
