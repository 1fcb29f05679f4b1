#include <cstdlib>

#include <QApplication>

#include <gtest/gtest.h>

// The message-box tests drive real Qt boxes, so the suite owns one QApplication. Test discovery
// runs this program too, outside ctest's environment, hence the offscreen default.
int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
