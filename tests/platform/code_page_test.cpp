#include "platform/code_page.h"

#include <cstdlib>

#include <gtest/gtest.h>

namespace veil::platform {
namespace {

// Sets the locale variables for one test and puts the codeset choice back.
class LocaleVariable {
  public:
    explicit LocaleVariable(const char* value) {
        if (const char* old = std::getenv("LC_ALL"))
            old_ = old;
        setenv("LC_ALL", value, 1);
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
    EXPECT_EQ(FromScreen(QString::fromUtf8("a\xE2\x82\xAC"
                                           "b")),
              "a?b");
    SetScreenCodeset("KOI8-R");
    EXPECT_EQ(FromScreen(QString::fromUtf8("\xC3\xA9x")), "?x");
    SetScreenCodeset("");
}

TEST(CodePage, BytesThatAreNoCharacterDoNotStopTheText) {
    SetScreenCodeset("UTF-8");
    EXPECT_EQ(ToScreen("a\xFF"
                       "b")
                  .size(),
              3);
    SetScreenCodeset("");
}

}  // namespace
}  // namespace veil::platform
