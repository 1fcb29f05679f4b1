#include "engine/escape.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/instruction_set.h"
#include "engine/io.h"
#include "engine/random.h"
#include "transform_test_util.h"

namespace veil::engine {
namespace {

using testing::EscapeModel;
using testing::kFixedClock;

class EscapeTest : public testing::FolderTest {
protected:
    void SetUp() override {
        FolderTest::SetUp();
        SeedFromClock();
    }
    // What the stream form writes, through a tiny buffer.
    template <class WriteFn>
    std::string Written(WriteFn write) {
        {
            ByteWriter out(Path("out"), 7);
            write(out);
            out.Close();
        }
        return Get(Path("out"));
    }
    // True when the engine's generator has made exactly `draws` draws since the seeding.
    static bool DrawsMade(int draws) {
        Random model(static_cast<std::uint64_t>(kFixedClock));
        for (int i = 0; i < draws; ++i)
            model.Next();
        Random copy = Rng();
        return copy.Next() == model.Next();
    }
};

// The form of the byte before position `at` is that of "a" (plain or escaped), not of a byte of the
// three-byte character that follows it in the text.
bool AfterLetterA(const std::string& script, std::size_t at) {
    return script[at - 1] == 'a' || (at >= 3 && script.compare(at - 3, 3, "%61") == 0);
}

struct FixedCase {
    unsigned char byte;
    const char* form;
};

const FixedCase kFixedTable[] = {
    {'\n', "%0a"}, {'\r', "%0d"}, {'>', "%3e"}, {'<', "%3c"},
    {'\\', "%5c"}, {'%', "%25"},  {'@', "%40"}, {'\'', "%27"},
};

TEST_F(EscapeTest, FixedBytesAreAlwaysEscapedWithoutADraw) {
    for (const FixedCase& c : kFixedTable) {
        for (bool skip128 : {false, true}) {
            EXPECT_EQ(Written([&](ByteWriter& out) { WriteEscapedByte(c.byte, out, skip128); }),
                      c.form);
        }
        EXPECT_EQ(EscapeByteText(c.byte), c.form);
        EXPECT_EQ(FixedEscape(c.byte), c.form);
    }
    EXPECT_TRUE(DrawsMade(0));
    EXPECT_EQ(FixedEscape('"'), "");
}

TEST_F(EscapeTest, EveryOtherByteFollowsItsDraw) {
    for (bool skip128 : {false, true}) {
        SeedFromClock();
        EscapeModel model(skip128);
        std::string expected;
        for (int round = 0; round < 4; ++round) {
            for (int b = 0; b < 256; ++b)
                expected += model.Byte(static_cast<unsigned char>(b));
        }
        const std::string got = Written([&](ByteWriter& out) {
            for (int round = 0; round < 4; ++round) {
                for (int b = 0; b < 256; ++b) {
                    WriteEscapedByte(static_cast<unsigned char>(b), out, skip128);
                }
            }
        });
        EXPECT_EQ(got, expected) << "skip128 " << skip128;
    }
}

// Both outcomes of the draw occur, and an escape always has two lower-case digits.
TEST_F(EscapeTest, DrawnByteIsPlainOrTwoDigitEscape) {
    const struct {
        unsigned char byte;
        std::string plain;
        const char* escaped;
    } cases[] = {
        {9, "\t", "%09"},
        {11, "\v", "%0b"},
        {233, "\xe9", "%e9"},
        {'"', "\"", "%22"},
        {0, std::string(1, '\0'), "%00"},
        {'z', "z", "%7a"},
    };
    for (const auto& c : cases) {
        int plain = 0;
        int escaped = 0;
        for (int i = 0; i < 400; ++i) {
            const std::string form =
                Written([&](ByteWriter& out) { WriteEscapedByte(c.byte, out, false); });
            if (form == c.plain) {
                ++plain;
            } else {
                EXPECT_EQ(form, c.escaped);
                ++escaped;
            }
        }
        EXPECT_GT(plain, escaped) << int(c.byte);  // 76 in 100 stay plain
        EXPECT_GT(escaped, 40) << int(c.byte);
    }
}

TEST_F(EscapeTest, Skip128KeepsHighBytesWithoutADraw) {
    const std::string got = Written([&](ByteWriter& out) {
        for (int b = 128; b < 256; ++b)
            WriteEscapedByte(static_cast<unsigned char>(b), out, true);
    });
    std::string expected;
    for (int b = 128; b < 256; ++b)
        expected.push_back(static_cast<char>(b));
    EXPECT_EQ(got, expected);
    EXPECT_TRUE(DrawsMade(0));
}

TEST_F(EscapeTest, UnescapeScriptMatchesTheDrawsAndKeepsZeroBytes) {
    const std::string text("<a href='mailto:me@x.example'>M\0e\xc3\xa9</a>", 38);
    for (bool skip128 : {false, true}) {
        SeedFromClock();
        EscapeModel model(skip128);
        const std::string expected = model.Script(text);
        const std::string got =
            Written([&](ByteWriter& out) { WriteUnescapeScript(text, out, skip128); });
        EXPECT_EQ(got, expected);
        EXPECT_EQ(testing::DecodeScripts(got), text);
    }
}

TEST_F(EscapeTest, EmptyScriptIsOpenAndClose) {
    const std::string empty = std::string(kUnescapeScriptOpen) + std::string(kUnescapeScriptClose);
    EXPECT_EQ(Written([](ByteWriter& out) { WriteUnescapeScript("", out, false); }), empty);
    EXPECT_EQ(EncodeAsUnescapeScript(""), empty);
    EXPECT_EQ(kUnescapeScriptOpen.size(), 53u);
    EXPECT_EQ(kUnescapeSplit.size(), 3u);
    EXPECT_EQ(kUnescapeScriptClose.size(), 12u);
}

// A split after a byte of 128 or more would cut a UTF-8 character in two; the split's draw is
// still made, so every later draw stays where it was.
TEST_F(EscapeTest, NoSplitInsideAMultiByteCharacter) {
    std::string text;
    for (int i = 0; i < 3000; ++i)
        text += "\xc3\xa9";
    const std::string got = Written([&](ByteWriter& out) { WriteUnescapeScript(text, out, true); });
    EXPECT_EQ(got, std::string(kUnescapeScriptOpen) + text + std::string(kUnescapeScriptClose));
    EXPECT_TRUE(DrawsMade(6000));  // one split draw per byte, no escape draws

    std::string mixed;
    for (int i = 0; i < 3000; ++i)
        mixed += "a\xe2\x82\xac";
    for (bool skip128 : {false, true}) {
        const std::string script =
            Written([&](ByteWriter& out) { WriteUnescapeScript(mixed, out, skip128); });
        std::size_t splits = 0;
        for (std::size_t at = script.find(kUnescapeSplit); at != std::string::npos;
             at = script.find(kUnescapeSplit, at + 1)) {
            ++splits;
            EXPECT_TRUE(AfterLetterA(script, at)) << at;
        }
        EXPECT_GT(splits, 40u);
        EXPECT_EQ(testing::DecodeScripts(script), mixed);
    }

    const std::string clip = EncodeAsUnescapeScript(mixed);
    for (std::size_t at = clip.find(kUnescapeSplit); at != std::string::npos;
         at = clip.find(kUnescapeSplit, at + 1)) {
        EXPECT_TRUE(AfterLetterA(clip, at)) << at;
    }
}

TEST_F(EscapeTest, TextFormNeverEscapesHighBytes) {
    for (int b = 128; b < 256; ++b) {
        EXPECT_EQ(EscapeByteText(static_cast<unsigned char>(b)),
                  std::string(1, static_cast<char>(b)));
    }
    EXPECT_TRUE(DrawsMade(0));
}

TEST_F(EscapeTest, ClipboardScriptMatchesTheDraws) {
    const std::string text("x <b>it's</b> \xe9t\xe9 @ 100%\r\n\0end", 31);
    EscapeModel model(/*skip128=*/true);
    const std::string expected = model.Script(text);
    const std::string got = EncodeAsUnescapeScript(text);
    EXPECT_EQ(got, expected);
    EXPECT_EQ(testing::DecodeScripts(got), text);
}

TEST(EncodeAsCharRefsTest, Examples) {
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"", ""},
        {"x<a href='y'>z</a>", "&#120;<a href='&#121;'>&#122;</a>"},
        {"it's <b>", "&#105;&#116;'&#115;&#32;<b>"},
        // The quote state is cleared at every "<", so the tag stays readable.
        {"it's <i>a</i>", "&#105;&#116;'&#115;&#32;<i>&#97;</i>"},
        // A ">" inside a quoted value ends the tag's quote state.
        {"<a t=\"1>2\">", "<a t=\"&#49;>&#50;\">"},
        {"\xe9t\xe9", "\xe9&#116;\xe9"},
        {std::string("a\0b", 3), "&#97;&#0;&#98;"},
        {"<p class=\"c\">", "<p class=\"&#99;\">"},
        // References the fragment already holds stay whole; a bare "&" is a character like others.
        {"&amp;", "&amp;"},
        {"&#233;&#xE9;", "&#233;&#xE9;"},
        {"<a title='&quot;'>", "<a title='&quot;'>"},
        {"a & b", "&#97;&#32;&#38;&#32;&#98;"},
        {"&amp", "&#38;&#97;&#109;&#112;"},
        {"&;&#x;", "&#38;&#59;&#38;&#35;&#120;&#59;"},
        // Line ends as the browser reads them: CR LF and a lone CR are one LF; inside a tag they
        // stay as they are.
        {"a\r\nb", "&#97;&#10;&#98;"},
        {"a\rb\n", "&#97;&#10;&#98;&#10;"},
        {"\r\r\n", "&#10;&#10;"},
        {"<p\r\nclass=\"x\r\ny\">", "<p\r\nclass=\"&#120;&#10;&#121;\">"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EncodeAsCharRefs(c.in), c.out) << c.in;
    }
}

// Jumping the generator k steps ahead is k single steps.
TEST(RandomJumpTest, JumpIsThatManySteps) {
    for (const unsigned k : {0u, 1u, 2u, 15u, 16u, 17u, 1000u}) {
        Random stepped(1'700'000'000);
        for (unsigned i = 0; i < k; ++i) {
            stepped.Next();
        }
        const Random start(1'700'000'000);
        const Random::Step jump = Random::Jump(k);
        EXPECT_EQ(start.State() * jump.multiplier + jump.increment, stepped.State()) << k;
    }
}

// The run forms with each instruction set the processor has, forced in turn, against the byte by
// byte forms: the same bytes, and the generator left where the byte forms leave it.
class EscapeRunTest : public testing::SetTest {
protected:
    // The text written by the byte forms (script false: WriteEscapedByte for each byte; true: the
    // inside of WriteUnescapeScript), or by the run forms over the text cut at `cuts`, then the
    // generator's next value.
    std::string Run(const std::string& text, bool script, bool skip128, bool fast,
                    const std::vector<std::size_t>& cuts) {
        Rng().Seed(77);
        std::string written;
        {
            ByteWriter out(Path("out"), 7);
            if (!fast && script) {
                WriteUnescapeScript(text, out, skip128);
            } else if (!fast) {
                for (const char c : text) {
                    WriteEscapedByte(static_cast<unsigned char>(c), out, skip128);
                }
            } else {
                if (script) {
                    out.Write(kUnescapeScriptOpen);
                }
                std::size_t from = 0;
                for (std::size_t i = 0; i <= cuts.size(); ++i) {
                    const std::size_t to = i < cuts.size() ? cuts[i] : text.size();
                    const std::string_view part = std::string_view(text).substr(from, to - from);
                    if (script) {
                        WriteUnescapeScriptBytes(part, out, skip128);
                    } else {
                        WriteEscapedBytes(part, out, skip128);
                    }
                    from = to;
                }
                if (script) {
                    out.Write(kUnescapeScriptClose);
                }
            }
            out.Close();
        }
        return Get(Path("out")) + "|next " + std::to_string(Rng().Next());
    }
};

// Lengths on both sides of every width the forms work in (4-byte groups, 16- and 32-byte blocks,
// 1024-byte chunks), texts thick with the always-escaped bytes, bytes of 128 or more and zero
// bytes, and texts of one class only (no draw at all, or a draw for every byte).
TEST_P(EscapeRunTest, RunFormsMatchTheByteForms) {
    std::vector<std::size_t> lengths;
    for (std::size_t n = 0; n <= 70; ++n) {
        lengths.push_back(n);
    }
    for (const std::size_t around : {96, 128, 1024, 2048, 3072}) {
        for (std::size_t n = around - 3; n <= around + 3; ++n) {
            lengths.push_back(n);
        }
    }
    lengths.push_back(4099);
    lengths.push_back(6000);

    std::mt19937 gen(16);
    const auto pick = [&](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(gen);
    };
    const std::string thick("\n\r><\\%@'\x80\xe9\xff\"a\0 ", 15);
    struct Text {
        const char* kind;
        std::string bytes;
    };
    std::vector<Text> texts;
    for (const std::size_t n : lengths) {
        std::string mixed;
        for (std::size_t i = 0; i < n; ++i) {
            mixed.push_back(pick(2) == 0 ? thick[pick(thick.size())]
                                         : static_cast<char>(pick(256)));
        }
        texts.push_back({"mixed", mixed});
    }
    for (const std::size_t n : {std::size_t{40}, std::size_t{1100}}) {
        texts.push_back({"always escaped", std::string(n, '@')});
        texts.push_back({"high bytes", std::string(n, '\xe9')});
        texts.push_back({"letters", std::string(n, 'q')});
    }

    for (const Text& text : texts) {
        for (const bool skip128 : {false, true}) {
            for (const bool script : {false, true}) {
                SCOPED_TRACE(std::string(text.kind) + " text of " +
                             std::to_string(text.bytes.size()) + ", skip128 " +
                             std::to_string(skip128) + ", script " + std::to_string(script));
                const std::string expected = Run(text.bytes, script, skip128, false, {});
                ASSERT_EQ(Run(text.bytes, script, skip128, true, {}), expected);
                // The same text in parts of random lengths (empty ones too).
                std::vector<std::size_t> cuts;
                for (std::size_t at = 0; at < text.bytes.size(); at += pick(40)) {
                    cuts.push_back(at);
                }
                ASSERT_EQ(Run(text.bytes, script, skip128, true, cuts), expected);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sets, EscapeRunTest, ::testing::ValuesIn(AvailableInstructionSets()),
                         testing::SetName);

}  // namespace
}  // namespace veil::engine
