/*
 * Checks the conversion between bytes in the screen's code page and QString, in both directions,
 * and the cutting of byte strings at character borders. Bytes that make no character are shown as
 * two hex digits between U+27E8 and U+27E9, and FromScreen turns that form back into the byte. The
 * codeset is one setting for the whole process, so each test chooses it before converting and
 * resets it at the end. Tables hold the single cases, and a long run of generated strings checks
 * that nothing is lost on the way to the screen and back.
 */
#include "platform/code_page.h"

#include <cstdint>
#include <cstdlib>
#include <iterator>

#include <gtest/gtest.h>

namespace veil::platform {
namespace {

// Sets the locale variables for one test and puts the codeset choice back.
class LocaleVariable {
  public:
    // LC_ALL is used because it overrides LANG and the other LC_ variables, so the outcome does
    // not depend on the machine. The old value is copied into a string first, since the pointer
    // from getenv may no longer be valid after setenv.
    explicit LocaleVariable(const char* value) {
        if (const char* old = std::getenv("LC_ALL"))
            old_ = old;
        setenv("LC_ALL", value, 1);
        // The codeset choice is reset after the variable has changed, so that the new locale
        // decides and not a choice made by an earlier test.
        SetScreenCodeset("");
    }
    ~LocaleVariable() {
        setenv("LC_ALL", old_.c_str(), 1);
        SetScreenCodeset("");
    }

  private:
    std::string old_;
};

TEST(CodePage, PlainAsciiLocaleReadsAsUtf8) {
    // The C locale promises no more than ASCII, yet the two bytes C3 A9 are still read as one
    // UTF-8 character.
    LocaleVariable locale("C");
    EXPECT_EQ(ScreenCodeset(), "UTF-8");
    EXPECT_EQ(ToScreen("caf\xC3\xA9"), QString::fromUtf8("caf\xC3\xA9"));
}

TEST(CodePage, Utf8LocaleReadsAsUtf8) {
    LocaleVariable locale("C.UTF-8");
    EXPECT_EQ(ScreenCodeset(), "UTF-8");
    EXPECT_EQ(FromScreen(QString::fromUtf8("\xE2\x82\xAC")), "\xE2\x82\xAC");
}

struct CodePageCase {
    const char* codeset;
    std::string bytes;
    const char* utf8;
};

class CodePages : public testing::TestWithParam<CodePageCase> {};

// One row serves both directions: bytes to screen text, and the same text back to bytes. The euro
// sign is A4 in ISO-8859-15 but 80 in CP1252, so using the wrong table would show. The row with
// "<b>&" makes sure that markup characters pass through unescaped.
TEST_P(CodePages, RoundTrip) {
    SetScreenCodeset(GetParam().codeset);
    const QString screen = QString::fromUtf8(GetParam().utf8);
    EXPECT_EQ(ToScreen(GetParam().bytes), screen);
    EXPECT_EQ(FromScreen(screen), GetParam().bytes);
    SetScreenCodeset("");
}

INSTANTIATE_TEST_SUITE_P(
    Table, CodePages,
    testing::Values(CodePageCase{"UTF-8", "K\xC3\xB6ln", "K\xC3\xB6ln"},
                    CodePageCase{"ISO-8859-1", "K\xF6ln", "K\xC3\xB6ln"},
                    CodePageCase{"ISO-8859-15", "\xA4", "\xE2\x82\xAC"},
                    CodePageCase{"CP1252", "\x80 \xE4", "\xE2\x82\xAC \xC3\xA4"},
                    CodePageCase{"KOI8-R", "\xF0\xD2\xC9", "\xD0\x9F\xD1\x80\xD0\xB8"},
                    CodePageCase{"ISO-8859-1", "<b>&", "<b>&"}));

TEST(CodePage, CharacterTheCodePageLacksBecomesAQuestionMark) {
    SetScreenCodeset("ISO-8859-1");
    // The literal is split because a hex escape takes in every hex digit that follows, and the "b"
    // would otherwise be read as part of \xAC. The three bytes are a single euro sign, so a single
    // question mark replaces them.
    EXPECT_EQ(FromScreen(QString::fromUtf8("a\xE2\x82\xAC"
                                           "b")),
              "a?b");
    SetScreenCodeset("KOI8-R");
    EXPECT_EQ(FromScreen(QString::fromUtf8("\xC3\xA9x")), "?x");
    SetScreenCodeset("");
}

TEST(CodePage, BytesThatAreNoCharacterDoNotStopTheText) {
    // FF cannot occur in UTF-8. The text goes on after it, with the byte shown in its hex form
    // between "a" and "b".
    SetScreenCodeset("UTF-8");
    EXPECT_EQ(ToScreen("a\xFF"
                       "b"),
              QString::fromUtf8("a\u27E8FF\u27E9b"));
    SetScreenCodeset("");
}

// Bytes and what the screen shows for them; every row also comes back from the screen unchanged.
struct ShownCase {
    const char* codeset;
    std::string bytes;
    const char* shown;  // UTF-8
};

class ShownForms : public testing::TestWithParam<ShownCase> {};

// ToScreen and FromScreen have to agree on the hex form. If one of them changes alone, a text that
// was merely shown and read back would be stored with other bytes.
TEST_P(ShownForms, ShowAndComeBack) {
    SetScreenCodeset(GetParam().codeset);
    const QString shown = QString::fromUtf8(GetParam().shown);
    EXPECT_EQ(ToScreen(GetParam().bytes), shown);
    EXPECT_EQ(FromScreen(shown), GetParam().bytes);
    SetScreenCodeset("");
}

INSTANTIATE_TEST_SUITE_P(
    Table, ShownForms,
    testing::Values(
        // A copyright made on Windows, beside the same sign in UTF-8.
        ShownCase{"UTF-8", "\xA9 2004", "\u27E8A9\u27E9 2004"},
        ShownCase{"UTF-8", "\xC2\xA9\xA9", "\u00A9\u27E8A9\u27E9"},
        ShownCase{"UTF-8", "caf\xE9.htm", "caf\u27E8E9\u27E9.htm"},
        // No overlong forms, no surrogates, nothing cut off, nothing above U+10FFFF.
        ShownCase{"UTF-8", "\xC0\xAF", "\u27E8C0\u27E9\u27E8AF\u27E9"},
        ShownCase{"UTF-8", "\xED\xA0\x80", "\u27E8ED\u27E9\u27E8A0\u27E9\u27E880\u27E9"},
        ShownCase{"UTF-8", "x\xE2\x82", "x\u27E8E2\u27E9\u27E882\u27E9"},
        ShownCase{"UTF-8", "\xF4\x90\x80\x80",
                  "\u27E8F4\u27E9\u27E890\u27E9\u27E880\u27E9\u27E880\u27E9"},
        ShownCase{"UTF-8", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        // The sign of the form itself is doubled only where it would read as a form.
        ShownCase{"UTF-8", "\u27E8A9\u27E9", "\u27E8\u27E8A9\u27E9"},
        ShownCase{"UTF-8", "\u27E8\u27E8", "\u27E8\u27E8\u27E8"},
        ShownCase{"UTF-8", "\u27E8\xA9", "\u27E8\u27E8\u27E8A9\u27E9"},
        ShownCase{"UTF-8", "\u27E8x\u27E9 \u27E8a9\u27E9 \u27E8A9",
                  "\u27E8x\u27E9 \u27E8a9\u27E9 \u27E8A9"},
        // An 8-bit code page: only the bytes it leaves undefined take the form.
        ShownCase{"CP1252", "\x80\x81", "\u20AC\u27E881\u27E9"},
        ShownCase{"ISO-8859-7", "\xE1\xFF", "\u03B1\u27E8FF\u27E9"}));

// Whatever the bytes, they come back from the screen as they were.
TEST(CodePage, EveryByteStringComesBackFromTheScreen) {
    // Bytes that make characters, bytes that do not, and the pieces of the shown form.
    const std::string alphabet[] = {"a",
                                    "A",
                                    "9",
                                    "F",
                                    "\xE2\x9F\xA8",
                                    "\xE2\x9F\xA9",
                                    "\xE2",
                                    "\x9F",
                                    "\xA8",
                                    "\xA9",
                                    "\xC3",
                                    "\xE9",
                                    "\xFF",
                                    "\x81",
                                    "\xF0\x9F\x98\x80",
                                    "\xC3\xA9",
                                    "\x80",
                                    " "};
    // A fixed start value makes every run produce the same strings, so the codeset and round
    // printed on failure are enough to repeat it. The value is not restarted between codesets, and
    // each one therefore meets different strings.
    std::uint32_t x = 12345;
    for (const char* codeset : {"UTF-8", "CP1252", "KOI8-R", "ISO-8859-1", "EUC-JP"}) {
        SetScreenCodeset(codeset);
        for (int round = 0; round < 3000; ++round) {
            std::string bytes;
            // Unsigned arithmetic wraps at 32 bits by definition, which this generator relies on.
            x = x * 1664525u + 1013904223u;
            // The top four bits give a length of 0 to 15 pieces, so empty strings occur too.
            const int length = static_cast<int>(x >> 28);
            for (int i = 0; i < length; ++i) {
                x = x * 1664525u + 1013904223u;
                // The low bits of such a generator repeat after short periods, so the choice is
                // taken from bit 16 upwards. Loose pieces can also join up by chance: E2, 9F and
                // A8 in a row make the opening sign of the hex form.
                bytes += alphabet[(x >> 16) % std::size(alphabet)];
            }
            ASSERT_EQ(FromScreen(ToScreen(bytes)), bytes) << codeset << " round " << round;
        }
    }
    SetScreenCodeset("");
}

struct CutCase {
    const char* codeset;
    std::string text;
    std::size_t max;
    std::string expected;
};

class WholeCharacterCuts : public testing::TestWithParam<CutCase> {};

// The limit counts bytes, not characters. With "abcd" followed by C3 A9 and a limit of 5, the last
// character would need bytes five and six, so it is dropped whole and "abcd" remains.
TEST_P(WholeCharacterCuts, CutAtTheLastWholeCharacter) {
    SetScreenCodeset(GetParam().codeset);
    EXPECT_EQ(CutToWholeCharacters(GetParam().text, GetParam().max), GetParam().expected);
    SetScreenCodeset("");
}

// The codeset decides where characters end. C3 A9 is one character in UTF-8 but two in ISO-8859-1,
// where the cut may fall between them. In the GBK row one letter and two double-byte characters
// make five bytes, so a limit of 4 leaves the letter and the first of them.
INSTANTIATE_TEST_SUITE_P(
    Table, WholeCharacterCuts,
    testing::Values(CutCase{"UTF-8", "abc", 5, "abc"}, CutCase{"UTF-8", "abcdefg", 5, "abcde"},
                    CutCase{"UTF-8", "abcd\xC3\xA9", 5, "abcd"},
                    CutCase{"UTF-8", "abc\xC3\xA9", 5, "abc\xC3\xA9"},
                    CutCase{"UTF-8", "abc\xE2\x82\xAC", 5, "abc"},
                    CutCase{"UTF-8", "ab\xF0\x9F\x98\x80", 5, "ab"},
                    CutCase{"UTF-8", "\xF0\x9F\x98\x80", 3, ""},
                    // Bytes that are no character count one each.
                    CutCase{"UTF-8", "abcd\xA9\xA9", 5, "abcd\xA9"},
                    CutCase{"UTF-8", "abcd\xC3\x41", 5, "abcd\xC3"},
                    CutCase{"ISO-8859-1", "abcd\xC3\xA9", 5, "abcd\xC3"},
                    CutCase{"CP1252", "abcd\xE9\xE9", 5, "abcd\xE9"},
                    // Two-byte characters of other code pages.
                    CutCase{"EUC-JP", "abcd\xA4\xA2", 5, "abcd"},
                    CutCase{"EUC-JP", "abc\xA4\xA2x", 5, "abc\xA4\xA2"},
                    CutCase{"SHIFT_JIS", "ab\x82\xA0\x82\xA0", 5, "ab\x82\xA0"},
                    CutCase{"GBK", "a\xC4\xE3\xBA\xC3", 4, "a\xC4\xE3"}));

}  // namespace
}  // namespace veil::platform
