#include "engine/password.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/entities.h"
#include "engine/error.h"
#include "engine/instruction_set.h"
#include "engine/io.h"
#include "engine/maker.h"
#include "engine/random.h"
#include "transform_test_util.h"

namespace veil::engine {
namespace {

namespace fs = std::filesystem;

// ---- The page's own script, re-enacted ----

// What the browser holds once it has parsed the page's script.
struct ScriptValues {
    std::vector<std::uint16_t> page;  // the string literal's code units
    std::int64_t ipwd = 0;
    std::int64_t res = 0;
    std::int64_t add = 0;
};

// Reads a decimal number at `at`, which must be followed by `end`.
std::optional<std::int64_t> NumberBetween(const std::string& html, const std::string& start,
                                          const std::string& end) {
    const auto at = html.find(start);
    if (at == std::string::npos) {
        return std::nullopt;
    }
    const auto from = at + start.size();
    const auto to = html.find(end, from);
    if (to == std::string::npos || to == from) {
        return std::nullopt;
    }
    std::size_t used = 0;
    const std::string digits = html.substr(from, to - from);
    const long long value = std::stoll(digits, &used);
    if (used != digits.size()) {
        return std::nullopt;
    }
    return value;
}

// Parses page, ipwd, res and add out of a written page the way a JavaScript engine reads the
// script: the string literal with its escapes (a legacy octal escape takes up to three digits when
// the first is 0 to 3, up to two otherwise), the numbers as decimal literals.
std::optional<ScriptValues> ParseScript(const std::string& html) {
    ScriptValues values;
    const std::string open = "function qvmpdcr(){page=\"";
    const auto at = html.find(open);
    if (at == std::string::npos) {
        ADD_FAILURE() << "no page literal";
        return std::nullopt;
    }
    std::size_t i = at + open.size();
    auto octal = [&](std::size_t k) { return k < html.size() && html[k] >= '0' && html[k] <= '7'; };
    for (;;) {
        if (i >= html.size()) {
            ADD_FAILURE() << "unterminated page literal";
            return std::nullopt;
        }
        const auto ch = static_cast<unsigned char>(html[i]);
        if (ch == '"') {
            break;
        }
        if (ch == '\n' || ch == '\r') {
            ADD_FAILURE() << "line break inside the page literal";
            return std::nullopt;
        }
        if (ch != '\\') {
            values.page.push_back(ch);
            ++i;
            continue;
        }
        ++i;
        if (octal(i)) {
            const std::size_t most = html[i] <= '3' ? 3 : 2;
            unsigned value = 0;
            for (std::size_t n = 0; n < most && octal(i); ++n, ++i) {
                value = value * 8 + static_cast<unsigned>(html[i] - '0');
            }
            values.page.push_back(static_cast<std::uint16_t>(value));
            continue;
        }
        // Any other escaped character stands for itself here (\\, \", \'); the encoder writes
        // no other escape.
        if (html[i] != '\\' && html[i] != '"' && html[i] != '\'') {
            ADD_FAILURE() << "unexpected escape \\" << html[i];
            return std::nullopt;
        }
        values.page.push_back(static_cast<unsigned char>(html[i++]));
    }
    const std::string rest = html.substr(i);
    const auto ipwd = NumberBetween(rest, "\";ipwd=", ";err='Invalid password! Try again.';");
    const auto res = NumberBetween(rest, ";res=", ";add=");
    const auto add = NumberBetween(rest, ";add=", ";pq1=qvmpf.pwd.value;");
    if (!ipwd || !res || !add) {
        ADD_FAILURE() << "check values not found";
        return std::nullopt;
    }
    values.ipwd = *ipwd;
    values.res = *res;
    values.add = *add;
    return values;
}

std::int64_t ToInt32(std::int64_t v) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
}

// Submits `typed` to the page's form: the text document.write receives, or nothing when the
// script shows its alert. Each step is the script's own: charCodeAt of the typed field,
// Math.round(pl/2-0.1), i%pl + i%pl2 on the doubled password.
std::optional<std::string> SubmitPassword(const ScriptValues& v, const std::string& typed) {
    const std::int64_t pl = static_cast<std::int64_t>(typed.size());
    if (pl == 0) {
        return std::nullopt;  // if(!pl){alert(err);return;}
    }
    auto code = [&](std::size_t k) {
        return static_cast<std::int64_t>(static_cast<unsigned char>(typed[k]));
    };
    std::int64_t res = v.res;
    std::int64_t add = v.add;
    for (std::int64_t i = 0; i < pl; ++i) {
        if (i % 2 == 0) {
            res = ToInt32(res) ^ ToInt32(code(static_cast<std::size_t>(i)));
        } else {
            res = ToInt32(res) ^ ToInt32(code(static_cast<std::size_t>(i)) << 8);
        }
        add += code(static_cast<std::size_t>(i));
    }
    res += add;
    res += pl;
    if (res != v.ipwd) {
        return std::nullopt;
    }
    const auto pl2 = static_cast<std::int64_t>(std::floor(static_cast<double>(pl) / 2 - 0.1 + 0.5));
    const std::string pq1 = typed + typed;
    std::string s;
    for (std::size_t i = 0; i < v.page.size(); ++i) {
        // i % 0 is NaN in JavaScript, and charCodeAt(NaN) reads position 0.
        const std::size_t at = pl2 == 0
                                   ? 0
                                   : static_cast<std::size_t>(static_cast<std::int64_t>(i) % pl +
                                                              static_cast<std::int64_t>(i) % pl2);
        const unsigned unit = v.page[i] ^ static_cast<unsigned char>(pq1.at(at));
        EXPECT_LT(unit, 256u);
        s.push_back(static_cast<char>(unit));
    }
    return s;
}

std::optional<std::string> OpenPage(const std::string& html, const std::string& typed) {
    const auto values = ParseScript(html);
    if (!values) {
        return std::nullopt;
    }
    return SubmitPassword(*values, typed);
}

// ---- The template and the pieces of the encoding ----

TEST(PasswordPageTemplateTest, FixedPiecesHold1038CharactersAroundTheHost) {
    const std::string& text = PasswordPageTemplate();
    EXPECT_EQ(text.size() - std::strlen(kMakerWebHost), 1038u);
    const std::string lead = std::string("<!-- Protected by Quorvane Veilmark Pro. ") +
                             kMakerWebHost + " --><html>" + std::string(218, ' ') + "<head><script";
    EXPECT_EQ(text.substr(0, lead.size()), lead);
    EXPECT_EQ(text.substr(text.size() - 14), "</body></html>");
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos);

    // The slots in order of appearance, and the "%%" that stand for one "%".
    std::string slots;
    int percents = 0;
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == '%') {
            if (text[i + 1] == '%') {
                ++percents;
            } else {
                slots.push_back(text[i + 1]);
            }
            ++i;
        }
    }
    EXPECT_EQ(slots, "sddds");
    EXPECT_EQ(percents, 3);
}

TEST(PasswordPageTest, SmallPageIsWrittenByteForByte) {
    // "AB" XOR "ab" is two spaces; the check value of "ab" is worked out in the next test.
    const std::string expected =
        "<!-- Protected by Quorvane Veilmark Pro. www.quorvane.example --><html>" +
        std::string(218, ' ') +
        "<head><script language='JavaScript'>function qvmpdcr(){page=\"\\040\\040\";ipwd=329166;"
        "err='Invalid password! Try again.';res=300000;add=5000;pq1=qvmpf.pwd.value;"
        "pl=pq1.length;if(!pl){alert(err);return;}for(i=0; i<pl; i++){if(i%2 == 0) res = "
        "res^pq1.charCodeAt(i);else res = res^(pq1.charCodeAt(i)<<8);add+=pq1.charCodeAt(i);}"
        "res+=add;res+=pq1.length;if(res!=ipwd){alert(err);return;}s='';"
        "pl2=Math.round(pl/2-0.1);pq1=pq1+pq1;for(i=0; i<page.length; i++)s+=String."
        "fromCharCode((page.charCodeAt(i))^(pq1.charCodeAt((i%pl) + (i%pl2))));"
        "document.write(s);}</script></head><body><center><form name=qvmpf "
        "action='javaScript:qvmpdcr();'><br>Password:<br><input type=password name=pwd> "
        "<input type=submit value=' OK '></form></center><script>document.qvmpf.pwd.focus()"
        "</script></body></html>";
    EXPECT_EQ(BuildPasswordPage("AB\r\n", "ab", {5000, 300000}), expected);
}

TEST(PasswordCheckValueTest, CombinesTheBytesWithBothStarts) {
    const struct {
        const char* password;
        std::int32_t xorStart;
        std::int32_t sumStart;
        std::int32_t expected;
    } cases[] = {
        {"", 300000, 5000, 305000},
        {"ab", 300000, 5000, 329166},  // (300000 ^ 97 ^ 98 << 8) + 5000 + 97 + 98 + 2
        {"secret", 412345, 7000, 411568},
        {"Pass word!", 499999, 9999, 508356},
        {"\xe9x", 300000, 5000, -317452},  // a byte from 128 on counts as negative
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PasswordCheckValue(c.password, c.xorStart, c.sumStart), c.expected) << c.password;
    }
}

class PasswordClockTest : public ::testing::Test {
  protected:
    void TearDown() override { SetClock({}); }
    static void FixClock(std::int64_t seconds) {
        SetClock([seconds] { return seconds; });
    }
};

TEST_F(PasswordClockTest, StartsAreDrawnSumFirstFromTheClock) {
    FixClock(1700000000);
    const PasswordPageStarts starts = DrawPasswordPageStarts();
    SeedFromClock();
    const std::int32_t first = Rng().Next();
    const std::int32_t second = Rng().Next();
    EXPECT_EQ(starts.sumStart, 5000 + first % 5000);
    EXPECT_EQ(starts.xorStart, 300000 + second % 200000);

    // Reseeded at every call: the same second gives the same starts.
    Rng().Next();
    const PasswordPageStarts again = DrawPasswordPageStarts();
    EXPECT_EQ(again.sumStart, starts.sumStart);
    EXPECT_EQ(again.xorStart, starts.xorStart);
}

TEST_F(PasswordClockTest, StartsStayInTheirRanges) {
    for (std::int64_t t = 0; t < 3000; t += 7) {
        FixClock(1700000000 + t);
        const PasswordPageStarts s = DrawPasswordPageStarts();
        ASSERT_GE(s.sumStart, 5000);
        ASSERT_LE(s.sumStart, 9999);
        ASSERT_GE(s.xorStart, 300000);
        ASSERT_LT(s.xorStart, 500000);
    }
}

TEST_F(PasswordClockTest, CheckValueOfTheWrittenPageMatchesItsStarts) {
    FixClock(1234567890);
    const PasswordPageStarts starts = DrawPasswordPageStarts();
    for (const char* password : {"ab", "secret", "Correct Horse 9!"}) {
        const auto values = ParseScript(BuildPasswordPage("<p>x</p>", password, starts));
        ASSERT_TRUE(values);
        EXPECT_EQ(values->add, starts.sumStart);
        EXPECT_EQ(values->res, starts.xorStart);
        EXPECT_EQ(values->ipwd, PasswordCheckValue(password, starts.xorStart, starts.sumStart));
    }
}

TEST(PasswordTrimTest, OnlyControlBytesAtTheEndGo) {
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"", ""},
        {"abc", "abc"},
        {"abc\r\n", "abc"},
        {"abc\t\t\r\n\x01", "abc"},
        {"a\x1f\tb\r\n", "a\x1f\tb"},  // control bytes inside stay
        {"abc  ", "abc  "},
        {"abc \r\n", "abc "},
        {"abc\xe9", "abc\xe9"},
        {"abc\x80\n", "abc\x80"},
        {std::string("\r\n\0\x1f", 4), ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TrimPageContent(c.in), c.out) << c.in;
    }
}

TEST(PasswordEncodingTest, BytesAreEscapedForTheScriptString) {
    const struct {
        unsigned byte;
        const char* escaped;
    } cases[] = {
        {0, "\\000"},  {7, "\\007"},   {10, "\\012"},  {34, "\\042"},  {39, "\\047"},
        {60, "\\074"}, {63, "\\077"},  {64, "@"},      {65, "A"},      {92, "\\\\"},
        {127, "\x7f"}, {128, "\\200"}, {200, "\\310"}, {255, "\\377"},
    };
    for (const auto& c : cases) {
        std::string out = "x";
        AppendScriptEscaped(out, static_cast<unsigned char>(c.byte));
        EXPECT_EQ(out, std::string("x") + c.escaped) << c.byte;
    }
}

TEST(PasswordEncodingTest, HighBytesBecomeEntitiesAndTheRestStays) {
    EXPECT_EQ(MapPageText("a\xa0"
                          "b\xc9\xff"),
              "a&nbsp;b&Eacute;&yuml;");
    EXPECT_EQ(MapPageText("\x80\x9f\x7f<&amp;>"), "\x80\x9f\x7f<&amp;>");
    EXPECT_EQ(MapPageText(""), "");
}

TEST(PasswordEncodingTest, KeyRunsOverTheDoubledPassword) {
    // With "ab" the key positions are j % 1 + j % 2: a, b, a, b, ...
    // 'f' ^ 'a' = 7, '>' ^ 'b' = 92, 0xa9 ^ 'a' = 200.
    EXPECT_EQ(EncodePageText("f>\xa9", "ab"), "\\007\\\\\\310");
    EXPECT_EQ(EncodePageText("AB", "ab"), "\\040\\040");
    // With "abc" the half length is 1: positions 0, 1, 2, 0, 1, 2 ...; with "abcd" (half 2)
    // they are 0, 2, 2, 4 -> 'a', 'c', 'c', 'a' (the second copy).
    EXPECT_EQ(EncodePageText("aaaa", "abcd"), std::string("\\000") + "\\002" + "\\002" + "\\000");
    EXPECT_EQ(EncodePageText("", "ab"), "");
}

TEST(PasswordEncodingTest, EncodedTextHoldsNothingThatEndsTheScript) {
    std::string content;
    for (int b = 0; b < 256; ++b)
        content.push_back(static_cast<char>(b));
    content += "\"';</script>\r\n<!--";
    const std::string page = BuildPasswordPage(content + "end", "Zq", {5000, 300000});
    const auto from = page.find("page=\"") + 6;
    const auto to = page.find("\";ipwd=");
    ASSERT_LT(from, to);
    auto isOctal = [&](std::size_t k) { return page[k] >= '0' && page[k] <= '7'; };
    for (std::size_t i = from; i < to; ++i) {
        const auto ch = static_cast<unsigned char>(page[i]);
        if (ch != '\\') {
            ASSERT_TRUE(ch >= 64 && ch <= 127) << i;
        } else if (page[i + 1] == '\\') {
            ++i;
        } else {
            // Exactly three octal digits, the first 0 to 3, and no digit after them.
            ASSERT_TRUE(page[i + 1] >= '0' && page[i + 1] <= '3' && isOctal(i + 2) &&
                        isOctal(i + 3) && !isOctal(i + 4))
                << i;
            i += 3;
        }
    }
}

// ---- The page opened by its own script ----

TEST(PasswordPageTest, RightPasswordOpensThePageWhateverItsLength) {
    std::string content = "<html><body><p>Caf\xe9 & \"quotes\" 'x' \\ </script>\x80\x9f</p>";
    for (int b = 0; b < 256; ++b)
        content.push_back(static_cast<char>(b));
    content += "</body></html>\t\r\n";
    // The page text: the trailing tab and line break gone, 160 to 255 as entity references.
    std::string expected = "<html><body><p>Caf&eacute; & \"quotes\" 'x' \\ </script>\x80\x9f</p>";
    for (int b = 0; b < 256; ++b) {
        if (b < 160) {
            expected.push_back(static_cast<char>(b));
        } else {
            expected += EntityNames[static_cast<std::size_t>(b - 160)];
        }
    }
    expected += "</body></html>";

    for (const std::string password :
         {"ab", "xyz", "pass", "Secret", "seven77", "a much longer one!"}) {
        const std::string page = BuildPasswordPage(content, password, {7321, 456789});
        EXPECT_EQ(OpenPage(page, password), expected) << password;
        EXPECT_EQ(OpenPage(page, ""), std::nullopt) << password;
        EXPECT_EQ(OpenPage(page, password + "x"), std::nullopt) << password;
        EXPECT_EQ(OpenPage(page, password.substr(1)), std::nullopt) << password;
        EXPECT_EQ(OpenPage(page, "wrong"), std::nullopt) << password;
    }
}

class PasswordFileTest : public PasswordClockTest {
  protected:
    void SetUp() override {
        FixClock(1600000000);
        dir_ = fs::temp_directory_path() /
               ("veil-pwd-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        InjectWriteFailureAfter(std::nullopt);
        fs::remove_all(dir_);
        PasswordClockTest::TearDown();
    }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    static void Put(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    // Runs the call and returns the message of the EngineError it must raise.
    static std::string ErrorOf(const std::string& in, const std::string& out,
                               const std::string& password) {
        try {
            PasswordProtectHtmlFile(in, out, password);
        } catch (const EngineError& e) {
            return e.what();
        }
        ADD_FAILURE() << "no error for " << in << " -> " << out;
        return {};
    }
    fs::path dir_;
};

TEST_F(PasswordFileTest, WrittenPageOpensWithItsPassword) {
    const std::string content =
        "<html><body>Gr\xfc\xdf"
        "e \xa9 2024</body></html>\r\n";
    Put(Path("in.htm"), content);
    PasswordProtectHtmlFile(Path("in.htm"), Path("out.htm"), "letmein");
    EXPECT_EQ(ReadWholeFile(Path("in.htm")), content);
    const std::string page = ReadWholeFile(Path("out.htm"));
    EXPECT_EQ(page, BuildPasswordPage(content, "letmein", DrawPasswordPageStarts()));
    EXPECT_EQ(page.rfind("<!-- Protected by Quorvane Veilmark Pro. ", 0), 0u);
    EXPECT_EQ(OpenPage(page, "letmein"), "<html><body>Gr&uuml;&szlig;e &copy; 2024</body></html>");
    EXPECT_EQ(OpenPage(page, "letmeout"), std::nullopt);
    // The check value is a weak one: "letmeim" passes it, but decodes to garbage.
    ASSERT_TRUE(OpenPage(page, "letmeim"));
    EXPECT_NE(OpenPage(page, "letmeim"), OpenPage(page, "letmein"));
    EXPECT_EQ(OpenPage(page, ""), std::nullopt);
    EXPECT_EQ(Files(), (std::vector<std::string>{"in.htm", "out.htm"}));
}

TEST_F(PasswordFileTest, SameSecondGivesTheSamePage) {
    Put(Path("in.htm"), "<p>same</p>");
    PasswordProtectHtmlFile(Path("in.htm"), Path("a.htm"), "twice");
    PasswordProtectHtmlFile(Path("in.htm"), Path("b.htm"), "twice");
    EXPECT_EQ(ReadWholeFile(Path("a.htm")), ReadWholeFile(Path("b.htm")));
    FixClock(1600000001);
    PasswordProtectHtmlFile(Path("in.htm"), Path("c.htm"), "twice");
    EXPECT_NE(ReadWholeFile(Path("a.htm")), ReadWholeFile(Path("c.htm")));
    EXPECT_EQ(OpenPage(ReadWholeFile(Path("c.htm")), "twice"), "<p>same</p>");
}

TEST_F(PasswordFileTest, PageRewrittenInPlaceKeepsItsPermissions) {
    Put(Path("p.htm"), "<p>in place</p>\n");
    ::chmod(Path("p.htm").c_str(), 0640);
    PasswordProtectHtmlFile(Path("p.htm"), Path("p.htm"), "xy");
    EXPECT_EQ(OpenPage(ReadWholeFile(Path("p.htm")), "xy"), "<p>in place</p>");
    struct stat st {};
    ASSERT_EQ(::stat(Path("p.htm").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(Files(), (std::vector<std::string>{"p.htm"}));
}

TEST_F(PasswordFileTest, EmptyPageWritesNothingWhenOpened) {
    for (const std::string& content : {std::string(), std::string("\r\n\t\x01\r\n")}) {
        Put(Path("in.htm"), content);
        PasswordProtectHtmlFile(Path("in.htm"), Path("out.htm"), "pw");
        const std::string page = ReadWholeFile(Path("out.htm"));
        EXPECT_NE(page.find("page=\"\";"), std::string::npos);
        EXPECT_EQ(OpenPage(page, "pw"), "");
        EXPECT_EQ(OpenPage(page, "pv"), std::nullopt);
        // Nothing to decode, so one character is enough for the key.
        PasswordProtectHtmlFile(Path("in.htm"), Path("one.htm"), "p");
        EXPECT_EQ(OpenPage(ReadWholeFile(Path("one.htm")), "p"), "");
    }
}

TEST_F(PasswordFileTest, RefusedPasswordWritesNothing) {
    const struct {
        std::string password;
        std::string content;
        std::string_view message;
    } cases[] = {
        {"", "<p>x</p>", kPasswordTooShortMessage},
        {"a", "<p>x</p>", kPasswordTooShortMessage},
        {"p\xc3\xa4ssword", "<p>x</p>", kPasswordNotAsciiMessage},  // UTF-8 "a" umlaut
        {"caf\xe9", "<p>x</p>", kPasswordNotAsciiMessage},
        {"\xff", "", kPasswordNotAsciiMessage},  // never opens, even with nothing to decode
    };
    for (const auto& c : cases) {
        Put(Path("in.htm"), c.content);
        Put(Path("old.htm"), "old page");
        EXPECT_EQ(ErrorOf(Path("in.htm"), Path("old.htm"), c.password), c.message) << c.password;
        EXPECT_EQ(ErrorOf(Path("in.htm"), Path("in.htm"), c.password), c.message) << c.password;
        EXPECT_EQ(ErrorOf(Path("in.htm"), Path("new.htm"), c.password), c.message) << c.password;
        EXPECT_EQ(ReadWholeFile(Path("old.htm")), "old page");
        EXPECT_EQ(ReadWholeFile(Path("in.htm")), c.content);
        EXPECT_EQ(Files(), (std::vector<std::string>{"in.htm", "old.htm"})) << c.password;
    }
}

TEST_F(PasswordFileTest, FullDiskLeavesTheOldPageWhole) {
    std::string content;
    for (int i = 0; i < 5000; ++i)
        content += "<p>line " + std::to_string(i) + "</p>\n";
    Put(Path("in.htm"), content);
    Put(Path("out.htm"), "old page");
    for (std::uint64_t budget : {0u, 1u, 1000u, 100000u}) {
        InjectWriteFailureAfter(budget);
        const std::string message = ErrorOf(Path("in.htm"), Path("out.htm"), "secret");
        InjectWriteFailureAfter(std::nullopt);
        EXPECT_NE(message.find(Path("out.htm")), std::string::npos) << message;
        EXPECT_NE(message.find("No space left on device"), std::string::npos) << message;
        EXPECT_EQ(ReadWholeFile(Path("out.htm")), "old page");
        EXPECT_EQ(ReadWholeFile(Path("in.htm")), content);
        EXPECT_EQ(Files(), (std::vector<std::string>{"in.htm", "out.htm"})) << budget;
    }
    // Rewritten in place, the input survives the full disk too.
    InjectWriteFailureAfter(100);
    ErrorOf(Path("in.htm"), Path("in.htm"), "secret");
    InjectWriteFailureAfter(std::nullopt);
    EXPECT_EQ(ReadWholeFile(Path("in.htm")), content);
}

TEST_F(PasswordFileTest, MissingInputIsReportedAndNothingWritten) {
    const std::string message = ErrorOf(Path("none.htm"), Path("out.htm"), "secret");
    EXPECT_NE(message.find(Path("none.htm")), std::string::npos) << message;
    EXPECT_NE(message.find("No such file or directory"), std::string::npos) << message;
    EXPECT_TRUE(Files().empty());
}

TEST_F(PasswordFileTest, MissingOutputFolderIsReported) {
    Put(Path("in.htm"), "<p>x</p>");
    const std::string out = Path("no-such-folder/out.htm");
    const std::string message = ErrorOf(Path("in.htm"), out, "secret");
    EXPECT_NE(message.find(out), std::string::npos) << message;
    EXPECT_NE(message.find("No such file or directory"), std::string::npos) << message;
    EXPECT_EQ(Files(), (std::vector<std::string>{"in.htm"}));
}

// ---- The vector forms against the byte-by-byte form ----

// Each test runs once per instruction set the processor has, and compares with what the scalar
// set (the byte-by-byte form) writes for the same input.
class PasswordSetTest : public testing::SetTest {
  protected:
    template <typename Work>
    static auto ByteByByte(Work&& work) {
        ForceInstructionSet(InstructionSet::kScalar);
        auto result = work();
        ForceInstructionSet(GetParam());
        return result;
    }
};

// Lengths on both sides of every width the forms work in (4-byte groups, 16- and 32-byte blocks,
// 8 KiB steps), passwords whose key repeats early, late or beyond the kept table (an odd length
// from 363 on), and texts whose combined bytes are of one class (all written as themselves, all
// backslashes, all octal), of every value, or a random mix of the classes.
TEST_P(PasswordSetTest, EncodedTextMatchesTheByteByByteForm) {
    std::vector<std::size_t> lengths;
    for (std::size_t n = 0; n <= 100; ++n) {
        lengths.push_back(n);
    }
    for (const std::size_t around : {128, 8192, 16384}) {
        for (std::size_t n = around - 2; n <= around + 2; ++n) {
            lengths.push_back(n);
        }
    }
    lengths.push_back(3 * 8192 + 37);

    const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 !#";
    std::vector<std::string> passwords = {"ab",
                                          "xyz",
                                          "pass",
                                          "seven77",
                                          "benchmark",
                                          "Sixteen chars 16",
                                          "an odd one of 33 characters, too."};
    for (const std::size_t n : {361, 362, 363, 1001}) {
        std::string longPassword;
        for (std::size_t i = 0; i < n; ++i) {
            longPassword.push_back(letters[(i * 7 + i / 5) % letters.size()]);
        }
        passwords.push_back(longPassword);
    }

    std::mt19937 gen(104);
    const auto pick = [&](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(gen);
    };
    // Combined bytes of a class: written as themselves (64 to 127 but the backslash), the
    // backslash, and written as octal escapes.
    const auto plain = [&] {
        const std::size_t v = 64 + pick(63);
        return static_cast<unsigned char>(v < '\\' ? v : v + 1);
    };
    const auto octal = [&] {
        const std::size_t v = pick(192);
        return static_cast<unsigned char>(v < 64 ? v : v + 64);
    };
    struct Kind {
        const char* name;
        std::function<unsigned char(std::size_t)> combined;
    };
    const Kind kinds[] = {
        {"plain", [&](std::size_t) { return plain(); }},
        {"backslashes", [](std::size_t) { return static_cast<unsigned char>('\\'); }},
        {"octal", [&](std::size_t) { return octal(); }},
        {"every value", [](std::size_t j) { return static_cast<unsigned char>(j * 5 + 1); }},
        {"mixed",
         [&](std::size_t) {
             const std::size_t roll = pick(8);
             return roll < 3 ? plain() : roll == 3 ? static_cast<unsigned char>('\\') : octal();
         }},
        // Runs of one class as long as two blocks, so whole blocks of each meet.
        {"runs",
         [&](std::size_t j) {
             const std::size_t run = j / 64 % 3;
             return run == 0   ? plain()
                    : run == 1 ? octal()
                               : static_cast<unsigned char>(j % 3 != 0 ? '\\' : '@');
         }},
    };
    for (const std::string& password : passwords) {
        // The key byte of page-text position j, as the page's script takes it.
        const std::string doubled = password + password;
        const auto key = [&](std::size_t j) {
            return static_cast<unsigned char>(
                doubled[j % (password.size() / 2) + j % password.size()]);
        };
        for (const Kind& kind : kinds) {
            for (const std::size_t n : lengths) {
                std::string text(n, '\0');
                for (std::size_t j = 0; j < n; ++j) {
                    text[j] = static_cast<char>(kind.combined(j) ^ key(j));
                }
                SCOPED_TRACE(std::string(kind.name) + " text of " + std::to_string(n) +
                             ", password of " + std::to_string(password.size()));
                const std::string expected =
                    ByteByByte([&] { return EncodePageText(text, password); });
                ASSERT_EQ(EncodePageText(text, password), expected);
            }
        }
    }
}

// The content is mapped in steps: entity references cut by a step's end, content of bytes that
// all map (to references of 5 to 8 characters), the bytes 159 and 160 side by side, control bytes
// inside and at the end.
TEST_P(PasswordSetTest, PageMatchesTheByteByByteFormAcrossSteps) {
    struct Case {
        const char* name;
        std::string content;
    };
    std::vector<Case> cases;
    std::string allHigh;
    for (std::size_t i = 0; i < 5000; ++i) {
        allHigh.push_back(static_cast<char>(160 + i * 37 % 96));
    }
    cases.push_back({"all mapped", allHigh});
    std::string every7;
    for (std::size_t i = 0; i < 30000; ++i) {
        every7.push_back(i % 7 == 3 ? static_cast<char>(160 + i % 96)
                                    : static_cast<char>("a<\\ \"x\t"[i % 7]));
    }
    cases.push_back({"one in seven mapped", every7});
    for (std::size_t at = 8180; at <= 8192; ++at) {
        std::string near(8200, 'q');
        near[at] = '\xbe';  // "&frac34;"
        near[at + 2] = '\xa0';
        cases.push_back({"a reference near a step's end", near});
    }
    std::string edges;
    for (std::size_t i = 0; i < 20000; ++i) {
        edges.push_back(static_cast<char>("\x9f\xa0\x7f\x80\xff\x00\x5c\x40\x3f"[i % 9]));
    }
    cases.push_back({"edge bytes", edges + "\r\n\t"});

    for (const std::string password : {"ab", "benchmark", "Sixteen chars 16"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " of " + std::to_string(c.content.size()) +
                         ", password " + password);
            const std::string expected = ByteByByte([&] {
                return BuildPasswordPage(c.content, password, {7321, 456789});
            });
            ASSERT_EQ(BuildPasswordPage(c.content, password, {7321, 456789}), expected);
        }
    }
}

// Through the file's buffer: the same file as the byte-by-byte form, which opens with its
// password.
TEST_P(PasswordSetTest, FileMatchesTheByteByByteForm) {
    std::string content;
    for (int i = 0; i < 4000; ++i) {
        content +=
            "<p>Gr\xfc\xdf"
            "e " +
            std::to_string(i) + " \\ 'q' \xa9</p>\r\n";
    }
    Put(Path("in.htm"), content);
    ByteByByte([&] {
        PasswordProtectHtmlFile(Path("in.htm"), Path("scalar.htm"), "letmein");
        return 0;
    });
    PasswordProtectHtmlFile(Path("in.htm"), Path("out.htm"), "letmein");
    const std::string page = Get(Path("out.htm"));
    EXPECT_EQ(page, Get(Path("scalar.htm")));
    EXPECT_EQ(OpenPage(page, "letmein"), MapPageText(TrimPageContent(content)));
}

// The file is read in pieces of the buffer size: a run of control bytes is page text only when
// more follows, whether the run ends a piece, fills pieces or ends the file; entity references
// and the key run on across pieces. Each file is the page the byte-by-byte form makes of the
// content in memory.
TEST_P(PasswordSetTest, FileReadInPiecesMatchesThePageOfTheWholeContent) {
    std::string text;
    for (int i = 0; text.size() < 20000; ++i) {
        text += "<p>Gr\xfc\xdf" + std::to_string(i) + (i % 3 == 0 ? "\r\n" : "\t") +
                std::string(static_cast<std::size_t>(i % 11), '\n') + "\xbe\\</p>";
    }
    const std::string controls(200, '\x01');
    const struct {
        const char* name;
        std::string content;
    } cases[] = {
        {"text with control runs", text},
        {"a long control run inside", text.substr(0, 9000) + controls + text.substr(9000)},
        {"a long control run at the end", text + controls + "\r\n"},
        {"only control bytes", controls},
        {"one byte after control bytes", controls + "x"},
        {"empty", ""},
    };
    std::string oddPassword;  // its key does not repeat within the kept table
    for (std::size_t i = 0; i < 401; ++i) {
        oddPassword.push_back(static_cast<char>('a' + i * 7 % 26));
    }
    struct FixedClock {
        FixedClock() { SetClock([] { return std::int64_t{1650000000}; }); }
        ~FixedClock() { SetClock({}); }
    } fixed;
    const PasswordPageStarts starts = DrawPasswordPageStarts();
    for (const std::string& password : {std::string("letmein"), oddPassword}) {
        for (const auto& c : cases) {
            Put(Path("in.htm"), c.content);
            const std::string expected =
                ByteByByte([&] { return BuildPasswordPage(c.content, password, starts); });
            for (const std::size_t bufferSize : {1, 7, 64, 8195, 65536}) {
                SCOPED_TRACE(std::string(c.name) + ", buffer of " + std::to_string(bufferSize) +
                             ", password of " + std::to_string(password.size()));
                PasswordProtectHtmlFile(Path("in.htm"), Path("out.htm"), password, bufferSize);
                ASSERT_EQ(Get(Path("out.htm")), expected);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sets, PasswordSetTest, ::testing::ValuesIn(AvailableInstructionSets()),
                         testing::SetName);

}  // namespace
}  // namespace veil::engine
