// The tags-to-skip grid: trimming and warnings on leaving it, Delete this pair, the click mark.

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "app/stringGrid.h"
#include "frame_fixture.h"

namespace veil::app::testing {
namespace {

// Checks the grid of tag pairs through the form's own handlers and through real focus changes,
// keys and clicks. SetCell and Cell take the column first, 0 for the start tag and 1 for the end
// tag, and count pairs from row 1, while the Qt calls take the row first and count from 0. Leaving
// the grid trims the pairs row by row and shows warnings, which the recorder collects; the
// expected texts below keep the program's spelling letter for letter.
const std::string kRecommend =
    "I recommend you to use ending tags such as \"</TAG>\", but not \"</TAG\".\n\nOverwise may be "
    "problems after encryption.";
const std::string kNoAStart =
    "You entered starting tag '<a'. But it is prohibited. I strongly recommend you to correct it. "
    "Else you resulting html-file(s) can be protceted not correctly.";
const std::string kNoAEnd =
    "You entered ending tag '</a>'. But it is prohibited. I strongly recommend you to correct it. "
    "Else you resulting html-file(s) can be protceted not correctly.";
const std::string kNoScriptStart =
    "You entered starting tag '<script'. But it is prohibited. I strongly recommend you to correct "
    "it. Else you resulting html-file(s) can be protceted not correctly.";
const std::string kNoScriptEnd =
    "You entered ending tag '</script>'. But it is prohibited. I strongly recommend you to correct "
    "it. Else you resulting html-file(s) can be protceted not correctly.";

class GridTest : public FrameTest {
  protected:
    void SetUp() override {
        FrameTest::SetUp();
        Start();
        // Clears the start-up marks, so that ProjectSaved() is true when a test begins and turns
        // false only through what the test does.
        FireStartupTimer();
    }
    TStringGrid& Grid() { return *Find<TStringGrid>("tagsList"); }
    void Pairs(const std::vector<std::pair<std::string, std::string>>& pairs) {
        int row = 1;
        for (const auto& [start, end] : pairs) {
            Grid().SetCell(0, row, start);
            Grid().SetCell(1, row, end);
            ++row;
        }
    }
    std::vector<std::string> Column(int col) {
        std::vector<std::string> cells;
        for (int row = 1; row <= 21; ++row) {
            cells.push_back(Grid().Cell(col, row));
        }
        return cells;
    }
};

struct ExitCase {
    const char* start;
    const char* end;
    const char* trimmedStart;
    const char* trimmedEnd;
    // Compared as a list, so the order of the messages counts as well as their text.
    std::vector<std::string> messages;
};

void PrintTo(const ExitCase& c, std::ostream* os) {
    *os << "[" << c.start << "][" << c.end << "]";
}

class GridExitTest : public GridTest, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(GridExitTest, TrimsAndWarns) {
    const ExitCase& c = GetParam();
    Pairs({{c.start, c.end}});
    Form().tagsListExit();
    EXPECT_EQ(Grid().Cell(0, 1), c.trimmedStart);
    EXPECT_EQ(Grid().Cell(1, 1), c.trimmedEnd);
    EXPECT_EQ(boxes_.Shown(), c.messages);
    EXPECT_TRUE(Form().ProjectSaved());  // trimming and warnings mark nothing
}

// Matching is by whole cell after trimming: "<a" is refused but "<a href" is not. Case is not
// ignored throughout: "<script" and "<SCRIPT" are both caught, "<Script" is not, and of the script
// end tags only the lower-case one is. A missing ">" in the end cell, even an empty one, gives the
// recommendation, which comes before the warning about the start tag.
INSTANTIATE_TEST_SUITE_P(
    Cases, GridExitTest,
    ::testing::Values(
        ExitCase{" <h1 ", "</h1> ", "<h1", "</h1>", {}},
        ExitCase{"\t<b\x01", "\r\n</b>\x1f", "<b", "</b>", {}},
        ExitCase{"<a", "</a>", "<a", "</a>", {kNoAStart, kNoAEnd}},
        ExitCase{"<A", "</A>", "<A", "</A>", {kNoAStart, kNoAEnd}},
        ExitCase{"<a href", "</a>", "<a href", "</a>", {kNoAEnd}},
        ExitCase{"<script", "</script>", "<script", "</script>", {kNoScriptStart, kNoScriptEnd}},
        ExitCase{"<SCRIPT", "</SCRIPT>", "<SCRIPT", "</SCRIPT>", {kNoScriptStart}},
        ExitCase{"<Script", "</Script>", "<Script", "</Script>", {}},
        ExitCase{"<b", "</b", "<b", "</b", {kRecommend}},
        ExitCase{"<b", "", "<b", "", {kRecommend}},
        ExitCase{"<a", "</b", "<a", "</b", {kRecommend, kNoAStart}}));

// The empty start cell in row 1 stops the loop, so row 2 keeps its blanks and its forbidden "<a"
// goes unreported.
TEST_F(GridTest, AnEmptyFirstStartCellEndsTheCheck) {
    Pairs({{"", "x"}, {" <a ", "</a"}});
    Form().tagsListExit();
    EXPECT_EQ(Grid().Cell(0, 2), " <a ");
    EXPECT_TRUE(boxes_.Shown().empty());
}

// Emptiness is judged before trimming: three blanks let row 1 through, become "", and its end cell
// "x" earns the recommendation. Row 2 then adds only the start warning, since "</i>" ends with
// ">".
TEST_F(GridTest, AStartCellOfBlanksIsCheckedAndTheNextRowToo) {
    Pairs({{"   ", "x"}, {"<a", "</i>"}});
    Form().tagsListExit();
    EXPECT_EQ(Grid().Cell(0, 1), "");
    EXPECT_EQ(Grid().Cell(1, 1), "x");
    EXPECT_EQ(boxes_.Shown(), (std::vector<std::string>{kRecommend, kNoAStart}));
}

TEST_F(GridTest, TheKeptRow21IsCheckedWhenAllRowsHoldPairs) {
    for (int row = 1; row <= 21; ++row) {
        Grid().SetCell(0, row, "<i>");
        Grid().SetCell(1, row, "</i>");
    }
    Grid().SetCell(0, 21, " <a ");
    Form().tagsListExit();
    EXPECT_EQ(Grid().Cell(0, 21), "<a");
    EXPECT_EQ(boxes_.Shown(), (std::vector<std::string>{kNoAStart}));
}

TEST_F(GridTest, LeavingTheGridForAnotherControlRunsTheCheck) {
    Activate();
    // A control on a hidden page cannot take the focus, so the page with the grid has to be in
    // front first.
    Find<QTabWidget>("PageControl1")->setCurrentWidget(Find<QWidget>("TabSheet6"));
    Pairs({{" <h1", "</h1"}});
    Grid().setFocus();
    ASSERT_TRUE(QTest::qWaitFor([this] { return Grid().hasFocus(); }, 2000));
    Find<QPushButton>("Button11")->setFocus();
    EXPECT_EQ(Grid().Cell(0, 1), "<h1");
    EXPECT_EQ(boxes_.Shown(), (std::vector<std::string>{kRecommend}));
}

TEST_F(GridTest, TextTypedIntoAnOpenCellEditorCountsWhenLeaving) {
    Activate();
    Find<QTabWidget>("PageControl1")->setCurrentWidget(Find<QWidget>("TabSheet6"));
    Grid().setFocus();
    Grid().SetCurrentCell(0, 1);
    Grid().editItem(Grid().item(0, 0));
    QWidget* editor = QApplication::focusWidget();
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, QStringLiteral(" <a "));
    // The editor is still open here, so its text has to reach the cell before the check reads it.
    // The end cell is empty, so the recommendation comes first.
    Find<QPushButton>("Button11")->setFocus();
    EXPECT_EQ(Grid().Cell(0, 1), "<a");
    EXPECT_EQ(boxes_.Shown(), (std::vector<std::string>{kRecommend, kNoAStart}));
}

TEST_F(GridTest, WarningsAreShownAsPlainText) {
    // This pair gives exactly one warning, so one click on OK ends the modal run.
    Pairs({{"<a", "</b>"}});
    platform::SetMessageBoxes(nullptr);
    RunModal([this] { Form().tagsListExit(); },
             [](QWidget& dialog) {
                 auto* box = qobject_cast<QMessageBox*>(&dialog);
                 ASSERT_NE(box, nullptr);
                 // Left to guess, QMessageBox might take a tag in the message for markup and not
                 // show it.
                 EXPECT_EQ(box->textFormat(), Qt::PlainText);
                 EXPECT_EQ(box->text().toStdString(), kNoAStart);
                 box->button(QMessageBox::Ok)->click();
             });
    platform::SetMessageBoxes(&boxes_);
}

TEST_F(GridTest, DeleteThisPairRemovesTheCurrentRow) {
    Pairs({{"<1", "</1>"}, {"<2", "</2>"}, {"<3", "</3>"}, {"<4", "</4>"}, {"<5", "</5>"}});
    Grid().SetCurrentCell(1, 2);
    Click("Button11");
    // Grid row n is starts[n - 1]: with pair 2 gone, "<3" moves up to row 2 and the freed row 5 is
    // empty.
    std::vector<std::string> starts(21, "");
    starts[0] = "<1";
    starts[1] = "<3";
    starts[2] = "<4";
    starts[3] = "<5";
    EXPECT_EQ(Column(0), starts);
    EXPECT_EQ(Grid().Cell(1, 2), "</3>");
    EXPECT_EQ(Grid().Cell(1, 5), "");
    EXPECT_TRUE(Form().ProjectSaved());
    // The window was not activated, so having no focus widget is accepted too; an open cell editor
    // counts as the grid.
    EXPECT_TRUE(Grid().hasFocus() || QApplication::focusWidget() == nullptr ||
                Grid().isAncestorOf(QApplication::focusWidget()));
}

TEST_F(GridTest, DeleteThisPairBringsRow21IntoRow20) {
    for (int row = 1; row <= 21; ++row) {
        Grid().SetCell(0, row, "<" + std::to_string(row));
        Grid().SetCell(1, row, "</" + std::to_string(row) + ">");
    }
    Grid().SetCurrentCell(0, 20);
    Form().Button11Click();
    // Row 21 moves up as well and leaves an empty row behind, while row 19 above the deleted one
    // stays.
    EXPECT_EQ(Grid().Cell(0, 20), "<21");
    EXPECT_EQ(Grid().Cell(1, 20), "</21>");
    EXPECT_EQ(Grid().Cell(0, 21), "");
    EXPECT_EQ(Grid().Cell(1, 21), "");
    EXPECT_EQ(Grid().Cell(0, 19), "<19");
}

TEST_F(GridTest, DeleteThisPairRemovesOnlyTheTopRowOfASelectedRange) {
    Pairs({{"<1", ""}, {"<2", ""}, {"<3", ""}, {"<4", ""}});
    // Rows 2 and 3 selected, the current cell in a corner of the range.
    Grid().SetCurrentCell(0, 3);
    Grid().clearSelection();
    // Qt rows 1 to 2 are grid rows 2 and 3. The current cell is in row 3, yet "<2" is the pair
    // that goes.
    Grid().setRangeSelected(QTableWidgetSelectionRange(1, 0, 2, 1), true);
    Form().Button11Click();
    EXPECT_EQ(Grid().Cell(0, 1), "<1");
    EXPECT_EQ(Grid().Cell(0, 2), "<3");
    EXPECT_EQ(Grid().Cell(0, 3), "<4");
}

TEST_F(GridTest, AClickIntoTheGridMarksTheProjectChanged) {
    Activate();
    Find<QTabWidget>("PageControl1")->setCurrentWidget(Find<QWidget>("TabSheet6"));
    ASSERT_TRUE(Form().ProjectSaved());
    const QRect cell = Grid().visualItemRect(Grid().item(2, 1));
    QTest::mouseClick(Grid().viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_FALSE(Form().ProjectSaved());
    EXPECT_EQ(Grid().CurrentRow(), 3);

    // Also a click on the cell that is already current.
    FireStartupTimer();
    // An editor opened by the first click would cover the cell and take the second one.
    Grid().CommitEditor();
    QTest::mouseClick(Grid().viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_FALSE(Form().ProjectSaved());
}

TEST_F(GridTest, CellsSetFromCodeRaiseNothingAndKeepTheirBytes) {
    const std::string bytes = "<\xe9t\xff>";  // not UTF-8: shown as the code page can
    Grid().SetCell(0, 3, bytes);
    Grid().SetCurrentCell(0, 4);
    EXPECT_EQ(Grid().Cell(0, 3), bytes);
    EXPECT_TRUE(Form().ProjectSaved());
    EXPECT_EQ(Grid().Cell(0, 22), "");  // outside the grid
}

}  // namespace
}  // namespace veil::app::testing
