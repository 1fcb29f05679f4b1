/*
 * Runs one table of good and one of bad texts through both TryStrToInt and StrToInt, so that the
 * two stay in step. Where the first gives an empty optional, the second must throw Error with the
 * refused text quoted in its message.
 */
#include "platform/str_to_int.h"

#include <gtest/gtest.h>

#include "platform/error.h"

namespace veil::platform {
namespace {

struct Converts {
    const char* text;
    std::int32_t value;
};

class StrToIntConverts : public testing::TestWithParam<Converts> {};

TEST_P(StrToIntConverts, GivesTheNumber) {
    EXPECT_EQ(TryStrToInt(GetParam().text), GetParam().value);
    EXPECT_EQ(StrToInt(GetParam().text), GetParam().value);
}

// Decimal values must fit a signed 32-bit number, while hex digits fill its bits: "$FFFFFFFF" is
// -1. The minimum is written as a subtraction because 2147483648 does not fit an int.
INSTANTIATE_TEST_SUITE_P(
    Table, StrToIntConverts,
    testing::Values(Converts{"0", 0}, Converts{"100", 100}, Converts{"+7", 7}, Converts{"-1", -1},
                    Converts{"007", 7}, Converts{"  42", 42}, Converts{"2147483647", 2147483647},
                    Converts{"-2147483648", -2147483647 - 1}, Converts{"$10", 16},
                    Converts{"x1f", 31}, Converts{"X1F", 31}, Converts{"0x2", 2},
                    Converts{"0X2", 2}, Converts{" $a", 10}, Converts{"$FFFFFFFF", -1},
                    Converts{"$80000000", -2147483647 - 1}, Converts{"$00000001", 1}));

class StrToIntRefuses : public testing::TestWithParam<const char*> {};

TEST_P(StrToIntRefuses, DoesNotConvert) {
    EXPECT_FALSE(TryStrToInt(GetParam()).has_value());
    try {
        StrToInt(GetParam());
        ADD_FAILURE() << "converted " << GetParam();
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()),
                  std::string("'") + GetParam() + "' is not a valid integer value");
    }
}

// Blanks are accepted in front but not behind, a tab is no blank here, and a sign does not go with
// a hex prefix.
INSTANTIATE_TEST_SUITE_P(Table, StrToIntRefuses,
                         testing::Values("", " ", "abc", "12 ", "12a", "1.5", "2147483648",
                                         "-2147483649", "99999999999999999999", "+", "-", "$", "0x",
                                         "$123456789", "$G", "-$10", "+0x1", "1 2", "\t5", "yes",
                                         "0x 1"));

}  // namespace
}  // namespace veil::platform
