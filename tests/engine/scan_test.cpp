// The candidate searches of each instruction set against the plain byte loop: the same place on
// every buffer, with matches at every offset of a 64-byte stretch and at the buffer's ends. Each
// buffer is allocated to its exact size, so a search that reads past its limit shows under the
// address sanitizer.

#include "engine/scan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/instruction_set.h"
#include "transform_test_util.h"

namespace veil::engine {
namespace {

using Gen = std::mt19937;

PrefixSet SetOf(const std::vector<std::string_view>& prefixes) {
    PrefixSet set;
    for (const std::string_view p : prefixes) {
        AddPrefix(set, p);
    }
    return set;
}

// The sets the copy steps and the encoding pass search with, and a few of other shapes: one
// byte, letters only, more prefixes than the searches hold in registers.
const std::vector<std::vector<std::string_view>> kSets = {
    {"<"},
    {"</body", "<a ", "<style"},
    {"</body", "<a ", "<style", "<meta"},
    {"<script", "</script>"},
    {"</a>"},
    {"mailto:"},
    {"x"},
    {"Ab"},
    {"<head", "<scri", "</scr", "<!--", "-->"},
    // Sets whose prefixes all begin alike, which the vector searches test once per place.
    {"</body", "<a ", "<style", "<meta", "<!--"},
    {"</body", "<a ", "<style", "<meta", "<!--", "<h1"},
    {"Ab", "aXy"},
    {"</body", "<a ", "<pre", "<b", "@", "<noscript>", "</html", " ", "<style", "<meta"},
};

// A byte of the background: mostly bytes of the set's prefixes in either case, so that near
// misses are everywhere, and now and then any byte at all.
unsigned char Background(Gen& gen, const std::vector<std::string_view>& prefixes) {
    const unsigned pick = gen() % 8;
    if (pick == 0) {
        return static_cast<unsigned char>(gen());
    }
    const std::string_view p = prefixes[gen() % prefixes.size()];
    auto b = static_cast<unsigned char>(p[gen() % std::min<std::size_t>(p.size(), 4)]);
    if (gen() % 2 == 0 && b >= 'a' && b <= 'z') {
        b = static_cast<unsigned char>(b - 'a' + 'A');
    }
    return b;
}

// A prefix of the set written at `at`, its letters in random case.
void Plant(Gen& gen, std::vector<unsigned char>& buffer, std::size_t at, std::string_view p) {
    for (std::size_t k = 0; k < p.size() && k < PrefixSet::kMaxWidth; ++k) {
        auto b = static_cast<unsigned char>(p[k]);
        if (gen() % 2 == 0 && ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z'))) {
            b ^= 0x20;
        }
        buffer[at + k] = b;
    }
}

class ScanTest : public ::testing::TestWithParam<InstructionSet> {
protected:
    void SetUp() override { ForceInstructionSet(GetParam()); }
    void TearDown() override { ForceInstructionSet(std::nullopt); }
};

// For each buffer of 1 to 100 bytes and each offset a prefix is planted at: searches from the
// start, from the offset, just after it, and with an end at, just after and far after the
// offset, as the byte loop finds them.
TEST_P(ScanTest, PrefixSearchFindsWhatTheByteLoopFinds) {
    Gen gen(7);
    int failures = 0;
    for (const auto& prefixes : kSets) {
        const PrefixSet set = SetOf(prefixes);
        for (std::size_t size = set.width; size <= 100 && failures < 5; ++size) {
            const std::size_t places = size - set.width + 1;
            for (std::size_t at = 0; at < places && failures < 5; ++at) {
                std::vector<unsigned char> buffer(size);
                for (auto& b : buffer) {
                    b = Background(gen, prefixes);
                }
                Plant(gen, buffer, at, prefixes[gen() % prefixes.size()]);
                if (gen() % 4 == 0) {
                    Plant(gen, buffer, places - 1, prefixes[gen() % prefixes.size()]);
                }
                const unsigned char* d = buffer.data();
                for (const std::size_t from : {std::size_t{0}, at, at + 1}) {
                    for (const std::size_t end : {at, at + 1, places}) {
                        if (from > end || end > places) {
                            continue;
                        }
                        const std::size_t want = scan_kernels::FindPrefixScalar(d, from, end, set);
                        const std::size_t got = FindPrefix(d, from, end, size, set);
                        if (got != want) {
                            ++failures;
                            ADD_FAILURE()
                                << "set of " << prefixes.size() << " from " << prefixes.front()
                                << ", size " << size << ", match at " << at << ", range " << from
                                << "-" << end << ": found " << got << ", the byte loop " << want;
                        }
                    }
                }
            }
        }
    }
}

// Long buffers with matches far apart: every match is found, one after another, as the byte loop
// finds them, across many steps.
TEST_P(ScanTest, PrefixSearchWalksLongBuffersAsTheByteLoop) {
    Gen gen(11);
    for (const auto& prefixes : kSets) {
        const PrefixSet set = SetOf(prefixes);
        std::vector<unsigned char> buffer(5000);
        for (auto& b : buffer) {
            b = static_cast<unsigned char>('a' + gen() % 3);  // no prefix here begins with these
        }
        for (int i = 0; i < 40; ++i) {
            Plant(gen, buffer, gen() % (buffer.size() - 4), prefixes[gen() % prefixes.size()]);
        }
        const std::size_t places = buffer.size() - set.width + 1;
        std::size_t want = 0;
        std::size_t got = 0;
        do {
            want = scan_kernels::FindPrefixScalar(buffer.data(), want, places, set);
            got = FindPrefix(buffer.data(), got, places, buffer.size(), set);
            ASSERT_EQ(got, want) << prefixes.front();
        } while (want++ != kNotFound && got++ != kNotFound);
    }
}

TEST_P(ScanTest, ByteSearchFindsWhatTheByteLoopFinds) {
    Gen gen(3);
    for (std::size_t size = 1; size <= 100; ++size) {
        for (std::size_t at = 0; at < size; ++at) {
            std::vector<unsigned char> buffer(size);
            for (auto& b : buffer) {
                b = static_cast<unsigned char>(gen() % 4 == 0 ? '=' : '>');
            }
            buffer[at] = '<';
            if (gen() % 4 == 0) {
                buffer[size - 1] = '<';
            }
            for (const std::size_t from : {std::size_t{0}, at, at + 1}) {
                for (const std::size_t end : {at, at + 1, size}) {
                    if (from > end || end > size) {
                        continue;
                    }
                    ASSERT_EQ(FindByte(buffer.data(), from, end, size, '<'),
                              scan_kernels::FindByteScalar(buffer.data(), from, end, '<'))
                        << "size " << size << ", '<' at " << at << ", range " << from << "-" << end;
                }
            }
        }
    }
}

// The bytes of either of two kinds among 64, as the byte loop marks them; the buffer holds the 64
// bytes alone, so a form that reads past them shows under the address sanitizer.
TEST_P(ScanTest, ByteMaskMarksWhatTheByteLoopMarks) {
    Gen gen(5);
    const unsigned char kinds[] = {'>', ':', '<', 0, 0xff};
    for (int round = 0; round < 2000; ++round) {
        std::vector<unsigned char> buffer(64);
        for (auto& b : buffer) {
            b = gen() % 3 == 0 ? static_cast<unsigned char>(gen())
                               : kinds[gen() % std::size(kinds)];
        }
        const unsigned char a = kinds[gen() % std::size(kinds)];
        const unsigned char b = kinds[gen() % std::size(kinds)];
        ASSERT_EQ(ByteMask64(buffer.data(), a, b),
                  scan_kernels::ByteMask64Scalar(buffer.data(), a, b))
            << "round " << round << ", bytes " << int(a) << " and " << int(b);
    }
    std::vector<unsigned char> none(64, 'x');
    none[0] = '>';
    none[63] = ':';
    EXPECT_EQ(scan_kernels::ByteMask64Scalar(none.data(), '>', ':'),
              std::uint64_t{1} | std::uint64_t{1} << 63);
}

INSTANTIATE_TEST_SUITE_P(EachInstructionSet, ScanTest,
                         ::testing::ValuesIn(AvailableInstructionSets()), testing::SetName);

// What a set holds: letters in either case, prefixes cut to four bytes, and a prefix covered by a
// shorter one adding nothing.
TEST(PrefixSetTest, HoldsEachPrefixOnceCutToFourBytes) {
    const struct {
        std::vector<std::string_view> added;
        std::size_t count;
        std::size_t width;
        std::string_view matches;
        std::string_view missed;
    } cases[] = {
        {{"<a "}, 1, 3, "<A x", "<b x"},
        {{"</body"}, 1, 4, "</BOx", "</bx"},
        {{"<a ", "<"}, 1, 1, "<xyz", "a<xy"},
        {{"<", "<a "}, 1, 1, "<xyz", "xyz<"},
        {{"<scri", "<script", "</scr"}, 2, 4, "</Sc", "<s/c"},
        {{"@"}, 1, 1, "@xyz", "`xyz"},  // "@" is no letter: "`" is not its other case
        {{"["}, 1, 1, "[xyz", "{xyz"},
    };
    for (const auto& c : cases) {
        const PrefixSet set = SetOf(c.added);
        SCOPED_TRACE(std::string(c.added.front()));
        EXPECT_EQ(set.count, c.count);
        EXPECT_EQ(set.width, c.width);
        const auto* hit = reinterpret_cast<const unsigned char*>(c.matches.data());
        const auto* miss = reinterpret_cast<const unsigned char*>(c.missed.data());
        EXPECT_EQ(scan_kernels::FindPrefixScalar(hit, 0, 1, set), 0u);
        EXPECT_EQ(scan_kernels::FindPrefixScalar(miss, 0, 1, set), kNotFound);
    }
    PrefixSet empty;
    EXPECT_THROW(AddPrefix(empty, ""), std::invalid_argument);
    PrefixSet full;
    for (std::size_t i = 0; i < PrefixSet::kMaxPrefixes; ++i) {
        AddPrefix(full, std::string(1, static_cast<char>('!' + i)));
    }
    EXPECT_NO_THROW(AddPrefix(full, "!x"));  // covered by "!"
    EXPECT_THROW(AddPrefix(full, "~"), std::length_error);
}

}  // namespace
}  // namespace veil::engine
