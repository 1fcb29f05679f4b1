/*
 * Checks how a failed action becomes an error box. Guarded runs a piece of work, catches whatever
 * it throws, completes the message with ErrorBoxText and passes it to the message boxes currently
 * set. The tests put in their own boxes, which record or throw, and take them out again because
 * the setting is a plain pointer to a local object. The application title is likewise shared by
 * the whole process and is put back by its test.
 */
#include "platform/error_box.h"

#include <stdexcept>

#include <gtest/gtest.h>

#include "platform/error.h"
#include "platform/message_boxes.h"

namespace veil::platform {
namespace {

struct PeriodCase {
    const char* message;
    const char* shown;
};

class ErrorBoxPeriod : public testing::TestWithParam<PeriodCase> {};

// The last byte is compared with the period, 2E. A slash is 2F and gets a period, while a comma,
// 2C, or a closing parenthesis, 29, does not. E9 counts as higher, so the comparison must be
// unsigned: as a signed char it would be negative. An empty message stays empty.
TEST_P(ErrorBoxPeriod, IsAppendedUnlessTheLastByteIsAPeriodOrLower) {
    EXPECT_EQ(ErrorBoxText(GetParam().message), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Table, ErrorBoxPeriod,
                         testing::Values(PeriodCase{"Unable to write to /p/settings.ini",
                                                    "Unable to write to /p/settings.ini."},
                                         PeriodCase{"'abc' is not a valid integer value",
                                                    "'abc' is not a valid integer value."},
                                         PeriodCase{"Done.", "Done."}, PeriodCase{"Stop!", "Stop!"},
                                         PeriodCase{"ends in blank ", "ends in blank "},
                                         PeriodCase{"a-", "a-"}, PeriodCase{"a,", "a,"},
                                         PeriodCase{"a\n", "a\n"}, PeriodCase{"a/", "a/."},
                                         PeriodCase{"(x)", "(x)"}, PeriodCase{"[x]", "[x]."},
                                         PeriodCase{"9", "9."}, PeriodCase{"caf\xE9", "caf\xE9."},
                                         PeriodCase{"", ""}));

TEST(Guarded, CatchesAndShowsEveryKindOfError) {
    AnsweringMessageBoxes boxes;
    SetMessageBoxes(&boxes);
    bool ranOn = false;
    Guarded([] { throw Error("Unable to write to /p/settings.ini"); });
    Guarded([] { throw std::runtime_error("Unable to open /site/a.htm: Permission denied"); });
    // An int carries no message, so the box shows a fixed text.
    Guarded([] { throw 42; });
    // Work that ends normally brings up no box, which is why four calls leave three texts below.
    Guarded([&ranOn] { ranOn = true; });
    // Taken out before the checks, so that no pointer to the local object outlives it.
    SetMessageBoxes(nullptr);
    EXPECT_TRUE(ranOn);
    EXPECT_EQ(boxes.Shown(),
              (std::vector<std::string>{"Unable to write to /p/settings.ini.",
                                        "Unable to open /site/a.htm: Permission denied.",
                                        "Unknown error."}));
    for (const auto& record : boxes.Records()) {
        EXPECT_EQ(record.kind, AnsweringMessageBoxes::Kind::error);
    }
}

TEST(Guarded, WorkBeforeTheErrorStaysDone) {
    AnsweringMessageBoxes boxes;
    SetMessageBoxes(&boxes);
    int written = 0;
    // Guarded only catches and reports; it undoes nothing. Work that must not be left half done
    // has to clean up after itself.
    Guarded([&written] {
        written = 1;
        throw Error("'abc' is not a valid integer value");
        written = 2;  // never reached
    });
    SetMessageBoxes(nullptr);
    EXPECT_EQ(written, 1);
    EXPECT_EQ(boxes.Shown(), std::vector<std::string>{"'abc' is not a valid integer value."});
}

// The box is shown while an error is already being handled. A second exception from there must be
// swallowed as well, or it would leave Guarded and reach a caller that relies on it not to throw.
TEST(Guarded, ErrorBoxThatThrowsDoesNotEscape) {
    struct Throwing : MessageBoxes {
        void ShowError(const std::string&) override { throw std::runtime_error("box broke"); }
    } throwing;
    SetMessageBoxes(&throwing);
    EXPECT_NO_THROW(Guarded([] { throw Error("x"); }));
    SetMessageBoxes(nullptr);
}

TEST(ApplicationTitle, StartsWithTheProductTitle) {
    // Holds only while no earlier test has left another title behind, which is why the last line
    // sets this one again.
    EXPECT_EQ(ApplicationTitle(), "Quorvane Veilmark PRO");
    SetApplicationTitle("site - Quorvane Veilmark Pro");
    EXPECT_EQ(ApplicationTitle(), "site - Quorvane Veilmark Pro");
    SetApplicationTitle("Quorvane Veilmark PRO");
}

}  // namespace
}  // namespace veil::platform
