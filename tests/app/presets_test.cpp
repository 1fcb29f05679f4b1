// The option presets of the Options menu: what each sets, what it leaves, the question of the
// three protection levels and the pages shown.

#include <map>
#include <optional>

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>

#include "app/maker.h"
#include "app/stringGrid.h"
#include "frame_fixture.h"

namespace veil::app::testing {
namespace {

// Triggers the preset items of the Options menu from a prepared state and compares the window with
// a table of expected results. kPresetCases says what each item sets, PresetRuns combines it with
// starting states and answers, and the table test prepares, triggers and compares. What a case
// does not name has to keep its value, so the checks walk these full name lists and not just the
// entries of the case. The tests after it cover what the table cannot show, such as running a
// preset twice.
const char* const kBoxes[] = {
    "check_encHEAD",   "check_DisCache", "check_DisRobots", "check_Revisit",   "check_Expired",
    "check_DisRMouse", "check_DisOff",   "check_Copy",      "check_200",       "check_KillFrames",
    "check_sign",      "check_skip128",  "check_IE6IT",     "check_disSelect", "check_disPrint",
    "check_status",    "check_scr",      "check_passw"};
// edit_status, edit_speed, edit_width and edit_passw appear in no case; they are here to show that
// presets leave them alone.
const char* const kEdits[] = {"edit_RMouse", "edit_DisOff", "edit_Copy",  "edit_200",
                              "edit_status", "edit_speed",  "edit_width", "edit_passw"};

const std::string kRightButton =
    "This page is protected by Quorvane Veilmark Pro. You can see it only in your browser and use "
    "left mouse button to navigate.";
const std::string kEmptyLines = "You can't see the source of this page. Only in your browser.";
const std::string kCopyright = "(c) Copyright (1995-2001) Dada Rer Ididur, all rights reserved.";
const std::string kQuestion = "Delete all defined 'Tags To Skip'?";

// What happens to grid rows 1 to 20; row 21 is kept in each case. "defaults" clears them and fills
// the first five. "emptiedOnYes" also tells the test to expect the question, and the rows are
// cleared just when the answer is mrYes.
enum class GridAfter { unchanged, defaults, emptiedOnYes };

// A control missing from boxes or edits is expected to stay as it was, so leaving out an entry is
// itself a check.
struct PresetCase {
    const char* item;
    const char* radio;  // nullptr: unchanged
    std::map<std::string, bool> boxes;
    std::map<std::string, std::string> edits;
    GridAfter grid;
    const char* page;  // nullptr: the page shown before
};

// Shared by the three protection levels, which differ in the radio button alone. Nine boxes go
// off, while check_Copy and check_skip128 go on. check_encHEAD and check_sign are left out because
// the levels keep them, although Default1 sets both.
const std::map<std::string, bool> kLevels = {
    {"check_DisCache", false}, {"check_DisRobots", false}, {"check_Revisit", false},
    {"check_Expired", false},  {"check_DisRMouse", false}, {"check_DisOff", false},
    {"check_Copy", true},      {"check_200", false},       {"check_KillFrames", false},
    {"check_skip128", true},   {"check_IE6IT", false}};

// The entries copy kRightButton, the other strings and kLevels while the table is being built, and
// objects in one source file are built in the order they are defined, so those must stay above it.
// The two image items and the two ranking items are pairs that set the same boxes to opposite
// values.
const PresetCase kPresetCases[] = {
    {"Default1",
     "radio_hole",
     {{"check_encHEAD", false},
      {"check_DisCache", true},
      {"check_DisRobots", false},
      {"check_Revisit", true},
      {"check_Expired", true},
      {"check_DisRMouse", true},
      {"check_DisOff", true},
      {"check_Copy", true},
      {"check_200", true},
      {"check_KillFrames", true},
      {"check_sign", true},
      {"check_skip128", true},
      {"check_IE6IT", true}},
     {{"edit_RMouse", kRightButton},
      {"edit_DisOff", kMakerWebAddress},
      {"edit_Copy", kCopyright},
      {"edit_200", kEmptyLines}},
     GridAfter::defaults,
     nullptr},
    {"LightantiSPAMprotection1", "radio_emailsonly", kLevels, {}, GridAfter::emptiedOnYes, nullptr},
    {"Middleprotectalllinks1", "radio_hrefs", kLevels, {}, GridAfter::emptiedOnYes, nullptr},
    {"Hardencryptpagesourcefully1", "radio_hole", kLevels, {}, GridAfter::emptiedOnYes, nullptr},
    {"SetImageprotection1",
     nullptr,
     {{"check_DisRMouse", true}, {"check_IE6IT", true}},
     {{"edit_RMouse", kRightButton}},
     GridAfter::unchanged,
     nullptr},
    {"CancelImagesprotection1",
     nullptr,
     {{"check_DisRMouse", false}, {"check_IE6IT", false}},
     {},
     GridAfter::unchanged,
     nullptr},
    {"ImproveSEranking1",
     nullptr,
     {{"check_DisCache", true},
      {"check_DisRobots", false},
      {"check_Revisit", true},
      {"check_Expired", true}},
     {},
     GridAfter::unchanged,
     "TabSheet2"},
    {"Cancelthisimprovement1",
     nullptr,
     {{"check_DisCache", false},
      {"check_DisRobots", true},
      {"check_Revisit", false},
      {"check_Expired", false}},
     {},
     GridAfter::unchanged,
     "TabSheet2"},
};

class PresetTest : public FrameTest {
  protected:
    void SetUp() override {
        FrameTest::SetUp();
        Start();
        // Firing the timer leaves the project marked as saved, so a test starts without a pending
        // change. Prepare relies on the same effect.
        FireStartupTimer();
    }
    TStringGrid& Grid() { return *Find<TStringGrid>("tagsList"); }

    // Every option control, the grid and the page in a state that no preset gives all of.
    void Prepare(bool boxesOn, const char* radio) {
        Find<QRadioButton>(radio)->setChecked(true);
        for (const char* box : kBoxes) {
            Find<QCheckBox>(box)->setChecked(boxesOn);
        }
        for (const char* edit : kEdits) {
            // Each edit gets its own text, such as "before edit_200", so a preset that writes to
            // the wrong edit is noticed.
            Find<QLineEdit>(edit)->setText(QStringLiteral("before ") + QLatin1String(edit));
        }
        // Cell takes the column first. Row 0 is passed over, and row 21 is filled to show that
        // presets stop before it.
        for (int row = 1; row <= 21; ++row) {
            Grid().SetCell(0, row, "<r" + std::to_string(row));
            Grid().SetCell(1, row, "</r" + std::to_string(row) + ">");
        }
        // No preset opens TabSheet5, so a preset that changes the page can be told from one that
        // leaves it.
        Find<QTabWidget>("PageControl1")->setCurrentWidget(Find<QWidget>("TabSheet5"));
        // The assignments above may mark the project as changed. Without this the later look at
        // ProjectSaved would report them and not the preset.
        FireStartupTimer();
    }

    // An empty result matches no radio name, so a preset that left no type chosen would fail the
    // comparison.
    std::string CheckedRadio() {
        for (const char* radio : {"radio_emailsonly", "radio_hrefs", "radio_hole"}) {
            if (Find<QRadioButton>(radio)->isChecked()) {
                return radio;
            }
        }
        return "";
    }

    // The index is one less than the grid row: rows[0] is row 1 and rows[20] is row 21.
    std::vector<std::pair<std::string, std::string>> Rows() {
        std::vector<std::pair<std::string, std::string>> rows;
        for (int row = 1; row <= 21; ++row) {
            rows.emplace_back(Grid().Cell(0, row), Grid().Cell(1, row));
        }
        return rows;
    }
};

// One run of the table test. The answer is filled in for each case but queued just for those that
// ask.
struct PresetRun {
    PresetCase preset;
    bool boxesOn;       // the state of every check box before
    const char* radio;  // the protection type before
    int answer;         // the answer to the question, where there is one
};

// GoogleTest finds this by argument lookup, so it has to stay in the namespace of PresetRun. It
// names a failing run by item, starting state and answer in place of a dump of its bytes.
void PrintTo(const PresetRun& run, std::ostream* os) {
    *os << run.preset.item << (run.boxesOn ? " from on " : " from off ") << run.radio << " answer "
        << run.answer;
}

class PresetTableTest : public PresetTest, public ::testing::WithParamInterface<PresetRun> {};

TEST_P(PresetTableTest, SetsItsControlsAndLeavesTheRest) {
    const PresetRun& run = GetParam();
    const PresetCase& c = run.preset;
    Prepare(run.boxesOn, run.radio);
    const auto rowsBefore = Rows();
    const bool asks = c.grid == GridAfter::emptiedOnYes;
    if (asks) {
        // Queued before the trigger because the question comes up, and is answered, while the
        // trigger is still running.
        boxes_.QueueAnswer(run.answer);
    }

    Trigger(c.item);

    // Only a control whose value really changes marks the project as changed.
    bool changed = c.radio != nullptr && std::string(c.radio) != run.radio;
    EXPECT_EQ(CheckedRadio(), c.radio != nullptr ? c.radio : run.radio);
    for (const char* box : kBoxes) {
        const auto set = c.boxes.find(box);
        const bool expected = set != c.boxes.end() ? set->second : run.boxesOn;
        changed = changed || expected != run.boxesOn;
        EXPECT_EQ(Find<QCheckBox>(box)->isChecked(), expected) << box;
    }
    for (const char* edit : kEdits) {
        const auto set = c.edits.find(edit);
        const std::string before = std::string("before ") + edit;
        const std::string expected = set != c.edits.end() ? set->second : before;
        changed = changed || expected != before;
        EXPECT_EQ(Find<QLineEdit>(edit)->text().toStdString(), expected) << edit;
    }

    // The expected grid is built from the rows read before the trigger. It does not feed into
    // "changed", since filling or emptying the grid is not expected to mark the project.
    auto rows = rowsBefore;
    if (c.grid == GridAfter::defaults ||
        (c.grid == GridAfter::emptiedOnYes && run.answer == platform::mrYes)) {
        // Stops at index 19, which is row 20. The defaults below go in after this clearing, so
        // rows 6 to 20 end up empty.
        for (int i = 0; i < 20; ++i) {
            rows[i] = {"", ""};
        }
    }
    if (c.grid == GridAfter::defaults) {
        rows[0] = {"<!--", "-->"};
        rows[1] = {"<h1", "</h1>"};
        rows[2] = {"<h2", "</h2>"};
        rows[3] = {"<b>", "</b>"};
        rows[4] = {"<strong>", "</strong>"};
    }
    EXPECT_EQ(Rows(), rows);
    // Already covered by the full comparison, but a failure here says at once that the kept row
    // was lost.
    EXPECT_EQ(Rows()[20], rowsBefore[20]) << "the kept row 21";

    if (asks) {
        ASSERT_EQ(boxes_.Records().size(), 1u);
        EXPECT_EQ(boxes_.Records()[0].text, kQuestion);
        EXPECT_EQ(boxes_.Records()[0].type, platform::mtConfirmation);
        EXPECT_EQ(boxes_.Records()[0].buttons, platform::mbYesNo);
    } else {
        EXPECT_TRUE(boxes_.Records().empty());
    }
    EXPECT_EQ(Find<QTabWidget>("PageControl1")->currentWidget()->objectName().toStdString(),
              c.page != nullptr ? c.page : "TabSheet5");
    // An equality and not a plain check, so it fails both when a real change goes unmarked and
    // when setting an equal value marks the project.
    EXPECT_EQ(Form().ProjectSaved(), !changed);
    // The whole-page options follow the protection type the preset leaves.
    EXPECT_EQ(Find<QCheckBox>("check_encHEAD")->isEnabled(), CheckedRadio() == "radio_hole");
}

// Each case runs with all boxes on and with all boxes off, so each box it sets really changes in
// one of the two. The levels get two more runs, so that both answers meet both box states. Eight
// cases, three of them levels, give 8 * 2 + 3 * 2 = 22 runs.
std::vector<PresetRun> PresetRuns() {
    std::vector<PresetRun> runs;
    for (const PresetCase& c : kPresetCases) {
        runs.push_back({c, true, "radio_hrefs", platform::mrYes});
        runs.push_back({c, false, "radio_hole", platform::mrNo});
        if (c.grid == GridAfter::emptiedOnYes) {
            runs.push_back({c, true, "radio_emailsonly", platform::mrNo});
            runs.push_back({c, false, "radio_hrefs", platform::mrYes});
        }
    }
    return runs;
}

// The runs are numbered from 0 in the test names, so a case added in the middle of the table
// shifts the numbers of those after it.
INSTANTIATE_TEST_SUITE_P(Presets, PresetTableTest, ::testing::ValuesIn(PresetRuns()));

TEST_F(PresetTest, DefaultTagsOnlyShowsTheTagsPageAndMarksNothing) {
    Prepare(true, "radio_hrefs");
    Trigger("SetdefaultTagsToSkip1");
    const auto rows = Rows();
    EXPECT_EQ(rows[0], std::make_pair(std::string("<!--"), std::string("-->")));
    EXPECT_EQ(rows[4], std::make_pair(std::string("<strong>"), std::string("</strong>")));
    // Index 5 is row 6, the first after the five default tags, hence the i + 1 in the message.
    for (int i = 5; i < 20; ++i) {
        EXPECT_EQ(rows[i], std::make_pair(std::string(), std::string())) << "row " << i + 1;
    }
    EXPECT_EQ(rows[20], std::make_pair(std::string("<r21"), std::string("</r21>")));
    EXPECT_EQ(Find<QTabWidget>("PageControl1")->currentWidget(), Find<QWidget>("TabSheet6"));
    // The grid did change here, yet the project still counts as saved.
    EXPECT_TRUE(Form().ProjectSaved());
    for (const char* box : kBoxes) {
        EXPECT_TRUE(Find<QCheckBox>(box)->isChecked()) << box;
    }
    EXPECT_EQ(CheckedRadio(), "radio_hrefs");
    EXPECT_TRUE(boxes_.Records().empty());
}

TEST_F(PresetTest, LightDisablesTheWholePageOptionsHighEnablesThemWithTheirStates) {
    // The whole-page options are enabled with this type, so they are set here before the light
    // level disables them.
    Find<QRadioButton>("radio_hole")->setChecked(true);
    Tick("check_encHEAD", true);
    Tick("check_passw", true);
    Type("edit_passw", QStringLiteral("pw"));
    boxes_.QueueAnswer(platform::mrNo);
    Trigger("LightantiSPAMprotection1");
    for (const char* name : {"check_encHEAD", "check_passw"}) {
        EXPECT_FALSE(Find<QCheckBox>(name)->isEnabled()) << name;
        // Disabled but still ticked: the level does not clear these boxes, which lets the high
        // level bring them back as they were.
        EXPECT_TRUE(Find<QCheckBox>(name)->isChecked()) << name;
    }
    EXPECT_FALSE(Find<QLineEdit>("edit_passw")->isEnabled());
    boxes_.QueueAnswer(platform::mrNo);
    Trigger("Hardencryptpagesourcefully1");
    for (const char* name : {"check_encHEAD", "check_passw"}) {
        EXPECT_TRUE(Find<QCheckBox>(name)->isEnabled()) << name;
        EXPECT_TRUE(Find<QCheckBox>(name)->isChecked()) << name;
    }
    EXPECT_TRUE(Find<QLineEdit>("edit_passw")->isEnabled());
    EXPECT_EQ(Find<QLineEdit>("edit_passw")->text().toStdString(), "pw");
}

TEST_F(PresetTest, TheSamePresetTwiceMarksOnlyTheFirstTimeAndTheLevelsAskBothTimes) {
    // There is no Prepare here: each case starts from what the one before left. So the first
    // trigger may or may not change something, and just the second one is judged.
    for (const PresetCase& c : kPresetCases) {
        const int questions = c.grid == GridAfter::emptiedOnYes ? 1 : 0;
        for (int i = 0; i < questions; ++i) {
            boxes_.QueueAnswer(platform::mrNo);
        }
        Trigger(c.item);
        // Takes away the mark the first trigger may have set; a mark seen after the second trigger
        // would then be its own.
        FireStartupTimer();
        // Records add up over the whole loop, so the second trigger is measured against this
        // count. A level must add one question although its settings are already in place.
        const std::size_t asked = boxes_.Records().size();
        for (int i = 0; i < questions; ++i) {
            boxes_.QueueAnswer(platform::mrNo);
        }
        Trigger(c.item);
        EXPECT_TRUE(Form().ProjectSaved()) << c.item;
        EXPECT_EQ(boxes_.Records().size(), asked + questions) << c.item;
    }
}

TEST_F(PresetTest, CancelImagesKeepsTheTextSetImagesReplacesIt) {
    Type("edit_RMouse", QStringLiteral("mine"));
    // Cancel comes first, while the typed text is still there to be kept. Setting the protection
    // afterwards overwrites even a text the user typed.
    Trigger("CancelImagesprotection1");
    EXPECT_EQ(Find<QLineEdit>("edit_RMouse")->text().toStdString(), "mine");
    Trigger("SetImageprotection1");
    EXPECT_EQ(Find<QLineEdit>("edit_RMouse")->text().toStdString(), kRightButton);
}

TEST_F(PresetTest, PresetsWorkBeforeAProjectExists) {
    for (const PresetCase& c : kPresetCases) {
        EXPECT_TRUE(Item(c.item)->isEnabled()) << c.item;
    }
    // Named separately because this item has no entry in kPresetCases.
    EXPECT_TRUE(Item("SetdefaultTagsToSkip1")->isEnabled());
}

}  // namespace
}  // namespace veil::app::testing
