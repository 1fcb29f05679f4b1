// The tags to skip as the engine's table, the options read from the window, and the test for a
// page that is already protected.

#include <sys/stat.h>

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QRadioButton>

#include "app/protectionOptions.h"
#include "app/stringGrid.h"
#include "frame_fixture.h"
#include "platform/error.h"

namespace veil::app::testing {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Sets the window's grid and controls directly and compares what is derived from them with plain
// values. The tag grid is checked and turned into a fixed-size table first; that table is then
// passed in when the options are collected, so it has to be built beforehand. Texts that do not
// fit and numbers that do not convert end in a platform::Error and no result. The test for
// protected pages needs only files in the fixture's folder.
class OptionsTest : public FrameTest {
  protected:
    void SetUp() override {
        FrameTest::SetUp();
        Start();
        FireStartupTimer();
    }
    TStringGrid& Grid() { return *Find<TStringGrid>("tagsList"); }
    // Rows from 1 on; every other row of the grid emptied.
    void FillGrid(const Pairs& pairs) {
        // Emptying the remaining rows matters because the cases of a test share one grid, and rows
        // of a longer case would otherwise carry over. Pairs beyond the last data row are not
        // entered.
        for (int row = 1; row <= Grid().LastDataRow(); ++row) {
            const bool given = row <= static_cast<int>(pairs.size());
            Grid().SetCell(0, row, given ? pairs[row - 1].first : "");
            Grid().SetCell(1, row, given ? pairs[row - 1].second : "");
        }
    }
    // Copies the cells into strings so that they compare with plain pairs. Rows not in use come
    // out as two empty strings.
    static Pairs TableRows(const engine::TagPairTable& table) {
        Pairs rows;
        for (const engine::TagPair& pair : table) {
            rows.emplace_back(std::string(pair.Open()), std::string(pair.Close()));
        }
        return rows;
    }
    // The table as rows 0 and 1 and then the given grid rows, padded with empty rows.
    static Pairs Expected(const Pairs& gridRows) {
        // The table starts with two fixed rows, so grid row 1 lands in table row 2, and so on.
        Pairs rows = {{"</body", "</~N0>"}, {"<a ", ">"}};
        rows.insert(rows.end(), gridRows.begin(), gridRows.end());
        // Pads a short list with empty pairs up to the size of the table. It would also cut a
        // longer one, so it suits at most 18 grid rows.
        rows.resize(engine::kTagPairRows);
        return rows;
    }
    // Fills n grid rows with numbered pairs.
    static Pairs Numbered(int n) {
        Pairs rows;
        for (int i = 1; i <= n; ++i) {
            rows.emplace_back("<t" + std::to_string(i), "</t" + std::to_string(i) + ">");
        }
        return rows;
    }
};

struct TableCase {
    const char* what;
    Pairs grid;
    Pairs reaching;  // the grid rows that reach the table
};

TEST_F(OptionsTest, TagTableTakesTheGridRowsUpToTheFirstEmptyStartCell) {
    // The longest text a cell of the table can take; the tests for refused grids use 20.
    const std::string nineteen(19, 'x');
    const TableCase cases[] = {
        {"empty grid", {}, {}},
        {"two pairs, as they stand",
         {{"<B", "</b>"}, {" <pre ", " </PRE> "}},
         {{"<B", "</b>"}, {" <pre ", " </PRE> "}}},
        {"an empty end tag", {{"<hr", ""}}, {{"<hr", ""}}},
        {"a start cell of blanks is not empty",
         {{"<i", "</i>"}, {"  ", "</x>"}},
         {{"<i", "</i>"}, {"  ", "</x>"}}},
        {"rows after an empty start cell are not looked at",
         {{"<i", "</i>"}, {"<u", "</u>"}, {"", "</s>"}, {"<q", "</q>"}},
         {{"<i", "</i>"}, {"<u", "</u>"}}},
        {"19 characters fit", {{nineteen, nineteen}}, {{nineteen, nineteen}}},
    };
    for (const TableCase& c : cases) {
        SCOPED_TRACE(c.what);
        FillGrid(c.grid);
        // An empty text means that the grid fits. It is asked before building, as the builder
        // throws on a grid that does not.
        EXPECT_EQ(TagTableFault(Grid()), "");
        EXPECT_EQ(TableRows(BuildTagPairTable(Form())), Expected(c.reaching));
    }
}

TEST_F(OptionsTest, EighteenPairsFillTheTableToItsLastRow) {
    FillGrid(Numbered(18));
    const engine::TagPairTable table = BuildTagPairTable(Form());
    EXPECT_EQ(TableRows(table), Expected(Numbered(18)));
    // Two fixed rows and 18 pairs make 20, so index 19 is the last one and holds the 18th pair.
    EXPECT_EQ(table[19].Open(), "<t18");
}

// The row is the grid's own number, counted from 1, as the message gives it. The last field picks
// which of the two messages is expected.
struct FaultCase {
    const char* what;
    Pairs grid;
    int row;
    const char* says;
};

TEST_F(OptionsTest, AGridThatDoesNotFitIsRefusedNamingTheRow) {
    const std::string twenty(20, 'x');
    Pairs nineteenPairs = Numbered(19);
    Pairs longInLastFitting = Numbered(18);
    // Index 17 is the 18th pair, the last that fits, so the fault must be reported as a text too
    // long and not as a pair too many.
    longInLastFitting[17].second = twenty;
    // Rows 19 to 21 are all refused; the first of them is named.
    Pairs twentyOne = Numbered(21);
    const std::string tooLong = "A tag to skip is longer than 19 characters, in row ";
    const std::string tooMany =
        "There are more than 18 pairs of tags to skip. The first pair too many is in row ";
    const FaultCase cases[] = {
        {"start tag of 20 characters",
         {{"<i", "</i>"}, {"<p", "</p>"}, {twenty, "</x>"}},
         3,
         "longer"},
        {"end tag of 20 characters", {{"<i", twenty}}, 1, "longer"},
        {"a long cell in the 18th pair", longInLastFitting, 18, "longer"},
        {"a 19th pair", nineteenPairs, 19, "many"},
        {"21 pairs", twentyOne, 19, "many"},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.what);
        FillGrid(c.grid);
        // For a long start tag in the third pair, this ends in "in row 3.".
        const std::string expected =
            (std::string(c.says) == "longer" ? tooLong : tooMany) + std::to_string(c.row) + ".";
        const std::string fault = TagTableFault(Grid());
        // Only the beginning is compared, so the message may go on after the row number.
        EXPECT_EQ(fault.substr(0, expected.size()), expected) << fault;
        EXPECT_EQ(TagTableFaultRow(Grid()), c.row);
        // The builder has to refuse the same grid with the very text that the check returned.
        // Reaching the line after the call means that it let the grid through.
        try {
            (void)BuildTagPairTable(Form());
            ADD_FAILURE() << "the table was built";
        } catch (const platform::Error& error) {
            EXPECT_EQ(error.what(), fault);
        }
    }
    // A long cell after the first empty start cell never reaches the table.
    FillGrid({{"<i", "</i>"}, {"", ""}, {twenty, twenty}});
    EXPECT_EQ(TagTableFault(Grid()), "");
}

TEST_F(OptionsTest, OptionsAreReadFromTheControlsAsTheyStand) {
    auto check = [this](const char* name, bool on) { Find<QCheckBox>(name)->setChecked(on); };
    auto text = [this](const char* name, const char* value) {
        Find<QLineEdit>(name)->setText(QString::fromUtf8(value));
    };
    Find<QRadioButton>("radio_emailsonly")->setChecked(true);
    // Unticks every box by name, because some are ticked by default and would spoil the checks for
    // options that are off.
    for (const char* name : {"check_Copy", "check_DisCache", "check_Expired", "check_DisRobots",
                             "check_Revisit", "check_KillFrames", "check_sign", "check_DisRMouse",
                             "check_DisOff", "check_skip128", "check_IE6IT", "check_disSelect",
                             "check_200", "check_status", "check_scr", "check_disPrint"}) {
        check(name, false);
    }
    // A whole-page option counts while it is disabled.
    check("check_encHEAD", true);
    ASSERT_FALSE(Find<QCheckBox>("check_encHEAD")->isEnabled());
    text("edit_Copy", "(c) me");
    text("edit_width", "120");
    // No number at all, which passes here because both status-bar boxes are unticked. The speed
    // then comes out as 0.
    text("edit_speed", "not read");
    FillGrid({{"<b", "</b>"}});
    const engine::TagPairTable table = BuildTagPairTable(Form());

    engine::ProtectionOptions off = CollectProtectionOptions(Form(), table);
    // The field does hold "(c) me", so the missing value shows that the unticked box decides and
    // not the text.
    EXPECT_EQ(off.copyText, std::nullopt);
    EXPECT_EQ(off.rMouseText, std::nullopt);
    EXPECT_EQ(off.disOffUrl, std::nullopt);
    EXPECT_EQ(off.emptyLinesText, std::nullopt);
    EXPECT_EQ(off.stBarText, std::nullopt);
    EXPECT_FALSE(off.disCache || off.expired || off.disRobots || off.revisit || off.killFrames ||
                 off.sign || off.skip128 || off.ie6ImageToolbar || off.disSelect || off.disPrint);
    EXPECT_TRUE(off.crHead);
    EXPECT_EQ(off.crType, engine::CryptType::ctEmailLinks);
    // The width is read even with the status-bar boxes off, unlike the speed.
    EXPECT_EQ(off.stBarWidth, 120);
    EXPECT_EQ(off.stBarSpeed, 0);
    // The first grid row, behind the two fixed rows of the table.
    EXPECT_EQ(off.tagPairs[2].Open(), "<b");

    for (const char* name : {"check_Copy", "check_DisCache", "check_Expired", "check_DisRobots",
                             "check_Revisit", "check_KillFrames", "check_sign", "check_DisRMouse",
                             "check_DisOff", "check_skip128", "check_IE6IT", "check_disSelect",
                             "check_200", "check_status", "check_scr", "check_disPrint"}) {
        check(name, true);
    }
    text("edit_RMouse", "no");
    text("edit_DisOff", "https://example.org/");
    text("edit_200", "");
    text("edit_status", "hello");
    // A dollar sign marks a hexadecimal number, so "$10" is read as 16.
    text("edit_speed", "$10");
    Find<QRadioButton>("radio_hrefs")->setChecked(true);
    engine::ProtectionOptions on = CollectProtectionOptions(Form(), table);
    EXPECT_EQ(on.copyText, "(c) me");
    EXPECT_EQ(on.rMouseText, "no");
    EXPECT_EQ(on.disOffUrl, "https://example.org/");
    EXPECT_EQ(on.emptyLinesText, "");  // checked and empty: an empty text, not none
    EXPECT_EQ(on.stBarText, "hello");
    EXPECT_TRUE(on.disCache && on.expired && on.disRobots && on.revisit && on.killFrames &&
                on.sign && on.skip128 && on.ie6ImageToolbar && on.disSelect && on.disPrint);
    EXPECT_EQ(on.crType, engine::CryptType::ctAllLinks);
    EXPECT_EQ(on.stBarSpeed, 16);
    Find<QRadioButton>("radio_hole")->setChecked(true);
    EXPECT_EQ(CollectProtectionOptions(Form(), table).crType, engine::CryptType::ctWholePage);
}

TEST_F(OptionsTest, ANumberThatDoesNotConvertGivesNoOptions) {
    const engine::TagPairTable table = BuildTagPairTable(Form());
    Find<QCheckBox>("check_status")->setChecked(false);
    Find<QCheckBox>("check_scr")->setChecked(false);
    // Both fields are wrong, and the message below names only "abc". With both boxes unticked, the
    // speed is not converted.
    Find<QLineEdit>("edit_speed")->setText("fast");
    Find<QLineEdit>("edit_width")->setText("abc");
    // The width counts whatever the status-bar boxes say.
    try {
        (void)CollectProtectionOptions(Form(), table);
        ADD_FAILURE() << "options came out";
    } catch (const platform::Error& error) {
        EXPECT_STREQ(error.what(), "'abc' is not a valid integer value");
    }
    Find<QLineEdit>("edit_width")->setText("100");
    // The speed still says "fast" here, so the width was the only obstacle.
    EXPECT_NO_THROW((void)CollectProtectionOptions(Form(), table));
    // One of the two boxes is enough to make the speed count, and "fast" now stops the collection.
    Find<QCheckBox>("check_scr")->setChecked(true);
    EXPECT_THROW((void)CollectProtectionOptions(Form(), table), platform::Error);
}

struct MarkerCase {
    const char* what;
    std::string bytes;
    bool protectedPage;
};

TEST_F(OptionsTest, AProtectedPageIsKnownByItsFirst512Characters) {
    const std::string marker = std::string(engine::kProtectedMarker);
    const std::string tail = " -->\n<html>";
    // Puts n filler characters ahead of the marker, so the marker ends at character n plus its own
    // length.
    auto before = [&](std::size_t n) { return std::string(n, 'x') + marker + tail; };
    // 200 line breaks written as CR LF count as 200 characters.
    std::string crlf;
    for (int i = 0; i < 200; ++i) {
        crlf += "\r\n";
    }
    // The furthest start at which the marker still ends exactly at character 512. One more filler
    // character pushes its end to 513, out of reach.
    const std::size_t last = 512 - marker.size();
    // In the case with carriage returns, 200 line breaks, last - 200 fillers and the marker make
    // 512 counted characters, though the file has 712 bytes. A zero byte or a Ctrl-Z ends the text
    // that is looked at, so a marker behind one is not found, while a Ctrl-Z after the marker
    // changes nothing.
    const MarkerCase cases[] = {
        {"at the start", marker + tail, true},
        {"ending at character 512", before(last), true},
        {"ending at character 513", before(last + 1), false},
        {"carriage returns are not counted", crlf + std::string(last - 200, 'x') + marker, true},
        {"line feeds are", std::string(last + 1, '\n') + marker, false},
        {"a zero byte before it", "x" + std::string(1, '\0') + marker, false},
        {"a Ctrl-Z before it", "x\x1a" + marker, false},
        {"a Ctrl-Z after it", marker + "\x1a", true},
        {"letter case counts", "<!-- powered by Quorvane Veilmark Pro", false},
        {"cut short", marker.substr(0, marker.size() - 1), false},
        {"an empty file", "", false},
    };
    const std::string path = Folder() + "page.htm";
    for (const MarkerCase& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(path, c.bytes);
        EXPECT_EQ(IsAlreadyProtected(path), c.protectedPage);
        // Being there is reported apart from being protected, so an empty file or one with a
        // cut-off marker still exists.
        EXPECT_TRUE(LookAtSource(path).exists);
    }
    // A folder with a page's name counts as not there, just like a missing file.
    ASSERT_TRUE(QDir().mkdir(QString::fromStdString(Folder() + "folder.htm")));
    // A pipe is not waited on (the test would hang here); it is there, for the engine to refuse.
    ASSERT_EQ(::mkfifo((Folder() + "pipe.htm").c_str(), 0600), 0);
    const struct {
        const char* name;
        bool exists;
    } others[] = {{"missing.htm", false}, {"folder.htm", false}, {"pipe.htm", true}};
    for (const auto& other : others) {
        SCOPED_TRACE(other.name);
        const SourceLook look = LookAtSource(Folder() + other.name);
        // Whatever the path turns out to be, neither function reports protection when no marker
        // could be read.
        EXPECT_FALSE(look.isProtected);
        EXPECT_EQ(look.exists, other.exists);
        EXPECT_FALSE(IsAlreadyProtected(Folder() + other.name));
    }
}

}  // namespace
}  // namespace veil::app::testing
