// The main window's keyboard: Tab through each page in the order of its layout, out of the tags
// grid with its check on leaving, and the progress bar without a percentage.

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include "app/fileList.h"
#include "app/stringGrid.h"
#include "frame_fixture.h"

namespace veil::app::testing {
namespace {

class KeyboardTest : public FrameTest {
  protected:
    void SetUp() override {
        FrameTest::SetUp();
        Start();
        FireStartupTimer();
        Activate();
    }
    TStringGrid& Grid() { return *Find<TStringGrid>("tagsList"); }
    QTabWidget& Pages() { return *Find<QTabWidget>("PageControl1"); }

    // The component that has the focus: a cell editor counts as its grid, the tab bar as the page
    // control.
    std::string FocusName() {
        QWidget* focus = QApplication::focusWidget();
        for (QWidget* w = focus; w != nullptr; w = w->parentWidget()) {
            if (w == &Grid()) {
                return "tagsList";
            }
        }
        if (focus == Pages().tabBar()) {
            return "PageControl1";
        }
        return focus != nullptr ? focus->objectName().toStdString() : "(none)";
    }
    // Presses Tab (or Shift+Tab) count times; the component focused after each press.
    std::vector<std::string> Walk(int count, bool back = false) {
        std::vector<std::string> names;
        for (int i = 0; i < count; ++i) {
            QWidget* focus = QApplication::focusWidget();
            QTest::keyClick(focus != nullptr ? focus : &Form(), Qt::Key_Tab,
                            back ? Qt::ShiftModifier : Qt::NoModifier);
            names.push_back(FocusName());
        }
        return names;
    }
    void FocusTabs() {
        Pages().tabBar()->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([this] { return FocusName() == "PageControl1"; }, 2000));
    }
};

struct PageOrder {
    const char* sheet;
    std::vector<std::string> controls;  // from the page tabs on, in the order Tab reaches them
};

TEST_F(KeyboardTest, TabFollowsTheLayoutOfEveryPageThenTheButtonsBelow) {
    // Every control enabled, so that each is reached.
    for (const char* name :
         {"Button3", "Button13", "Button4", "Button5", "Button6", "Button7", "Button9", "Button8",
          "Button12", "Button10", "Button1", "edit_FolderToSave", "SpeedButton2"}) {
        Find<QWidget>(name)->setEnabled(true);
    }
    const PageOrder pages[] = {
        {"TabSheet1",
         {"edit_SiteRoot", "fileList", "Button3", "Button13", "Button4", "Button5", "Button6",
          "edit_FolderToSave", "SpeedButton2"}},
        // Of the protection types, Tab reaches the one that is checked.
        {"TabSheet4", {"radio_hole", "check_encHEAD", "check_passw", "edit_passw"}},
        {"TabSheet2", {"check_DisCache", "check_DisRobots", "check_Revisit", "check_Expired"}},
        {"TabSheet3",
         {"check_DisRMouse", "edit_RMouse", "check_DisOff", "edit_DisOff", "check_Copy",
          "edit_Copy", "check_200", "edit_200"}},
        {"TabSheet5",
         {"check_KillFrames", "check_sign", "check_skip128", "check_IE6IT", "check_disSelect",
          "check_disPrint"}},
        {"TabSheet6", {"tagsList", "Button11"}},
        {"TabSheet8", {"check_status", "edit_status", "check_scr", "edit_speed", "edit_width"}},
        {"TabSheet7",
         {"resList", "Button7", "Button9", "Button8", "Button12", "Button15", "Button10",
          "check_SaveOptions"}},
    };
    Find<QRadioButton>("radio_hole")->setChecked(true);
    for (const PageOrder& page : pages) {
        Pages().setCurrentWidget(Find<QWidget>(page.sheet));
        FocusTabs();
        std::vector<std::string> expected = page.controls;
        for (const char* below : {"aboutButton", "Button1", "Button2", "PageControl1"}) {
            expected.push_back(below);
        }
        EXPECT_EQ(Walk(static_cast<int>(expected.size())), expected) << page.sheet;
    }
    // The protection type checked later, from code or by the user, is the one Tab reaches.
    Find<QRadioButton>("radio_hrefs")->setChecked(true);
    Pages().setCurrentWidget(Find<QWidget>("TabSheet4"));
    FocusTabs();
    // The whole-page options are disabled now and passed by.
    EXPECT_EQ(Walk(2), (std::vector<std::string>{"radio_hrefs", "aboutButton"}));
    FocusTabs();
    Find<QRadioButton>("radio_emailsonly")->click();
    FocusTabs();
    EXPECT_EQ(Walk(1), (std::vector<std::string>{"radio_emailsonly"}));
    // The arrow keys move to the next type and check it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(FocusName(), "radio_hrefs");
    EXPECT_TRUE(Find<QRadioButton>("radio_hrefs")->isChecked());

    // Shift+Tab walks back.
    Pages().setCurrentWidget(Find<QWidget>("TabSheet3"));
    FocusTabs();
    EXPECT_EQ(Walk(3, true), (std::vector<std::string>{"Button2", "Button1", "aboutButton"}));
    EXPECT_EQ(Walk(2, true), (std::vector<std::string>{"edit_200", "check_200"}));
    EXPECT_TRUE(boxes_.Records().empty());  // the grid was left empty: nothing to warn about
}

TEST_F(KeyboardTest, TabFromAnOpenCellEditorLeavesTheGridAndItsCheckRuns) {
    Pages().setCurrentWidget(Find<QWidget>("TabSheet6"));
    Grid().SetCell(0, 1, " <a");
    Grid().setFocus();
    // The editor opens as the cell becomes current.
    Grid().SetCurrentCell(1, 1);
    QWidget* editor = QApplication::focusWidget();
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(editor, &Grid());
    QTest::keyClicks(editor, QStringLiteral("</b"));
    QTest::keyClick(editor, Qt::Key_Tab);
    EXPECT_EQ(FocusName(), "Button11");
    EXPECT_EQ(Grid().Cell(0, 1), "<a");
    EXPECT_EQ(Grid().Cell(1, 1), "</b");
    ASSERT_EQ(boxes_.Shown().size(), 2u);
    EXPECT_NE(boxes_.Shown()[0].find("</TAG>"), std::string::npos);
    EXPECT_NE(boxes_.Shown()[1].find("'<a'"), std::string::npos);
}

TEST_F(KeyboardTest, ShiftTabFromTheGridGoesBackToThePageTabsAndChecks) {
    Pages().setCurrentWidget(Find<QWidget>("TabSheet6"));
    Grid().SetCell(0, 1, "<h1");
    Grid().SetCell(1, 1, "</h1");
    Grid().setFocus();
    ASSERT_TRUE(QTest::qWaitFor([this] { return FocusName() == "tagsList"; }, 2000));
    EXPECT_EQ(Walk(1, true), std::vector<std::string>{"PageControl1"});
    EXPECT_EQ(boxes_.Shown().size(), 1u);
    // Tab comes back into the grid, not past it.
    EXPECT_EQ(Walk(1), std::vector<std::string>{"tagsList"});
    EXPECT_EQ(boxes_.Shown().size(), 1u);
}

TEST_F(KeyboardTest, TheProgressBarShowsNoPercentage) {
    auto* bar = Find<QProgressBar>("progrBar");
    EXPECT_FALSE(bar->isTextVisible());
    bar->setRange(0, 3);
    bar->setValue(2);
    EXPECT_FALSE(bar->isTextVisible());
}

// Enter presses the main window's button that has the focus, as a dialog's would; on a control
// that is no button it presses nothing outside the Results page. In the file list it views the
// highlighted entry's original, as a double click does.
TEST_F(KeyboardTest, EnterPressesTheFocusedButtonAndOpensTheHighlightedFile) {
    Form().edit_SiteRoot->setText(QStringLiteral("/srv/site"));
    const auto fill = [this] {
        Form().fileList->clear();
        for (const char* entry : {"a.htm", "b.htm"}) {
            AppendFileEntry(*Form().fileList, entry);
        }
        Form().UpdateFileButtons();
        Form().fileList->setCurrentRow(1);
    };
    struct Case {
        const char* sheet;
        const char* focus;
        std::vector<std::string> entries;  // the file list after Enter
        std::size_t starts;                // programs started (the browser)
    };
    const Case cases[] = {
        {"TabSheet1", "Button4", {"a.htm"}, 0},
        {"TabSheet1", "Button5", {}, 0},
        {"TabSheet1", "Button6", {"a.htm", "b.htm"}, 1},
        {"TabSheet1", "fileList", {"a.htm", "b.htm"}, 1},
        {"TabSheet1", "aboutButton", {"a.htm", "b.htm"}, 1},
        {"TabSheet1", "edit_SiteRoot", {"a.htm", "b.htm"}, 0},
        {"TabSheet2", "check_DisCache", {"a.htm", "b.htm"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.focus);
        fill();
        QWidget* target = Find<QWidget>(c.focus);
        Pages().setCurrentWidget(Find<QWidget>(c.sheet));
        target->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([target] { return target->hasFocus(); }, 5000));
        const bool checked = Form().check_DisCache->isChecked();
        const std::size_t before = starter_.Starts().size();
        PressEnter();
        EXPECT_EQ(FileEntries(*Form().fileList), c.entries);
        EXPECT_EQ(starter_.Starts().size() - before, c.starts);
        EXPECT_EQ(Form().check_DisCache->isChecked(), checked);
    }
    EXPECT_EQ(starter_.Starts()[0].args, std::vector<std::string>{"/srv/site/b.htm"});
    EXPECT_EQ(starter_.Starts()[1].args, std::vector<std::string>{"/srv/site/b.htm"});
}

}  // namespace
}  // namespace veil::app::testing
