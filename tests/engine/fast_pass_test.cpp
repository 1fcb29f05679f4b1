// The fast transformer against the reference one: the same page, options and clock must give the
// same bytes, whatever the buffer sizes and whichever instruction set the fast steps use (each one
// the processor has, forced in turn). Pages and options come from seeded generators, so a failure
// names the seed that reproduces it.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "engine/encoding_pass.h"
#include "engine/error.h"
#include "engine/escape.h"
#include "engine/instruction_set.h"
#include "engine/io.h"
#include "engine/protect.h"
#include "engine/random.h"
#include "transform_test_util.h"

namespace veil::engine {
namespace {

using Gen = std::mt19937;

std::size_t Pick(Gen& gen, std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(gen);
}
bool Chance(Gen& gen, int percent) {
    return static_cast<int>(Pick(gen, 100)) < percent;
}

// Pieces that make the rows, the script flag and the link capture act, mixed with text.
const char* const kPieces[] = {
    "<a href='p.htm'>",
    "<a href=\"mailto:me@x.example\">",
    "<A HREF=MailTo:Me@X.example>",
    "<a title=mailto>",
    "<a\thref='mailto:t@x'>",
    "<a\r\nhref=x>",
    "<a ",
    "<a b>",
    "mailto:",
    "MAILTO:",
    "mailto",
    "</a>",
    "</A>",
    "</a >",
    "<script>",
    "<SCRIPT language=JavaScript>",
    "<scri",
    "</script>",
    "</SCRIPT>",
    "</scr",
    "document.write('<body onload=x()>');",
    "<body>",
    "<BODY bgcolor=white>",
    "</body>",
    "</BODY>\r\n",
    "</body>\n",
    "<html>",
    "<HTML lang=en>",
    "</html>",
    "<head>",
    "<HEAD>",
    "</head>",
    "<pre>",
    "</pre>",
    "<b>",
    "</b>",
    "<br>",
    "<noscript>",
    "</noscript>",
    "<div class=keep-me>",
    "</div>",
    "<i>",
    "</i>",
    "</~N0>",
    "<p>",
    "<",
    ">",
    "\r\n",
    "\n",
    "\t",
    " ",
    "  ",
    "x",
    "@",
    "%",
    "'",
    "\\",
    "\"",
    ":",
    "Hello, garden club members. ",
    "text",
    // Comments, style sheets and charset declarations.
    "<!--",
    "-->",
    "<!-->",
    "<!--[if IE]><body class=ie><![endif]-->",
    "<!--[if gt IE 8]><!--><html class=x><!--<![endif]-->",
    "<style>",
    "<STYLE type=text/css>",
    "</style>",
    "</STYLE >",
    "<styles>",
    "document.write('<style>.x{}<\\/style>');",
    "<meta charset=utf-8>",
    "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=iso-8859-1\">",
    "<meta name=description content='a charset guide'>",
    "<meta ",
    "<meta/charset='x'>",
    "<meta charset=\"utf-8\" content=\"an element far longer than the look-ahead window\">",
    "<metadata>",
    "charset=",
    // Contexts that meet style sheets.
    "<style>/* <script> */</style>",
    "<!-- <style> -->",
    "<style>a<script>b</style>",
    "<script>document.write(\"<style>\")</script>",
    "<blockquote cite=x>",
};

std::string RandomBytes(Gen& gen, std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
        switch (Pick(gen, 4)) {
            case 0:
                s.push_back('\0');
                break;
            case 1:
                s.push_back(static_cast<char>(128 + Pick(gen, 128)));
                break;
            default:
                s.push_back(static_cast<char>(Pick(gen, 256)));
                break;
        }
    }
    return s;
}

std::string RandomPage(Gen& gen) {
    std::string page;
    const std::size_t pieces = Chance(gen, 10) ? Pick(gen, 4) : Pick(gen, 60);
    for (std::size_t i = 0; i < pieces; ++i) {
        if (Chance(gen, 15)) {
            page += RandomBytes(gen, 1 + Pick(gen, 6));
        } else {
            page += kPieces[Pick(gen, std::size(kPieces))];
        }
    }
    // Pages that end in the middle of a tag.
    if (Chance(gen, 30) && !page.empty()) {
        page.resize(Pick(gen, page.size() + 1));
    }
    return page;
}

struct UserRow {
    const char* open;
    const char* close;
};
const UserRow kUserRows[] = {
    {"<pre", "</pre>"},
    {"<b", "</b>"},
    {"<noscript>", "</noscript>"},      // longer than 9: a longer window
    {"<div class=keep-me>", "</div>"},  // 19 characters, the longest a row holds
    {"</html", ">"},
    {"<i>", ""},  // an empty end tag copies only the window
    {"<b>", ""},
    {" ", "x"},
    {"x", "y"},
    {"@", "%"},
    {"<script", "</script>"},
    {"</body><", "x"},
    {"<a href", "</a>"},
    {"<A ", ">"},
    {"</BODY", "</~N0>"},
    {"<p>", "</P>"},
    {"<!--", "-->"},
    {"<style", "</style>"},
    {"<meta", ">"},
    {"<h1", "</h1>"},
    {"<blockquote cite", "</blockquote>"},  // longer than 14: a window that sees past "<style>a"
};

ProtectionOptions RandomOptions(Gen& gen) {
    ProtectionOptions o;
    const std::int32_t types[] = {0, 1, 2, 2, 7, -1};
    o.crType = static_cast<CryptType>(types[Pick(gen, std::size(types))]);
    o.crHead = Chance(gen, 25);
    o.skip128 = Chance(gen, 50);
    o.sign = Chance(gen, 50);
    o.disCache = Chance(gen, 20);
    o.expired = Chance(gen, 20);
    o.disRobots = Chance(gen, 20);
    o.revisit = Chance(gen, 20);
    o.ie6ImageToolbar = Chance(gen, 20);
    o.killFrames = Chance(gen, 20);
    o.disSelect = Chance(gen, 20);
    o.disPrint = Chance(gen, 20);
    if (Chance(gen, 20))
        o.copyText = "(c) <b>it's</b> ours";
    if (Chance(gen, 20))
        o.rMouseText = Chance(gen, 50) ? "NO" : "Don't <a href=x>";
    if (Chance(gen, 15))
        o.disOffUrl = "http://x.example/";
    if (Chance(gen, 10))
        o.emptyLinesText = "";
    if (Chance(gen, 15)) {
        o.stBarText = "status";
        o.stBarWidth = 20;
        o.stBarSpeed = Chance(gen, 50) ? 0 : 100;
    }
    if (Chance(gen, 92)) {
        o.tagPairs = DefaultTagPairTable();
    }
    const std::size_t userRows = Pick(gen, 5);
    for (std::size_t i = 0; i < userRows; ++i) {
        const UserRow& row = kUserRows[Pick(gen, std::size(kUserRows))];
        o.tagPairs[2 + Pick(gen, kTagPairRows - 2)].Set(row.open, row.close);
    }
    return o;
}

std::size_t RandomBufferSize(Gen& gen) {
    const std::size_t sizes[] = {1, 7, kDefaultBufferSize};
    return sizes[Pick(gen, std::size(sizes))];
}

std::string Printable(std::string_view bytes) {
    std::string s;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 32 && b < 127 && b != '\\') {
            s.push_back(c);
        } else {
            static const char* hex = "0123456789abcdef";
            s += "\\x";
            s.push_back(hex[b >> 4]);
            s.push_back(hex[b & 15]);
        }
    }
    return s;
}

// The first offset where two outputs differ.
std::size_t FirstDifference(const std::string& a, const std::string& b) {
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) {
        ++i;
    }
    return i;
}

// Whether the fast form may make a file with no name for a page: never for an ordinary page, only
// for one whose link capture or look-ahead outgrows its memory bound.
enum class Spill { kNever, kNeeded };

class FastPassTest : public testing::SetTest {
protected:
    // Both transformers on one page; true when they agree. A mismatch is reported with the
    // seed, the first differing offset and the page.
    bool Agree(const std::string& page, const ProtectionOptions& options, std::size_t fastBuffer,
               std::size_t referenceBuffer, std::uint32_t seed, Spill spill = Spill::kNever) {
        const std::string in = Path("page.htm");
        Put(in, page);
        const std::uint64_t filesBefore = UnnamedFilesMade();
        ProtectHtmlFile(in, Path("fast.htm"), options, fastBuffer);
        const std::uint64_t files = UnnamedFilesMade() - filesBefore;
        if ((files > 0) != (spill == Spill::kNeeded)) {
            ADD_FAILURE() << "seed " << seed << ": the fast form made " << files
                          << " temporary files (buffer " << fastBuffer << ")";
            return false;
        }
        const std::uint32_t fastNext = static_cast<std::uint32_t>(Rng().Next());
        ProtectHtmlFileReference(in, Path("ref.htm"), options, referenceBuffer);
        const std::uint32_t referenceNext = static_cast<std::uint32_t>(Rng().Next());
        const std::string fast = Get(Path("fast.htm"));
        const std::string reference = Get(Path("ref.htm"));
        if (fast == reference && fastNext == referenceNext) {
            return true;
        }
        const std::size_t at = FirstDifference(fast, reference);
        ADD_FAILURE() << "seed " << seed << ": outputs differ at offset " << at << " (sizes "
                      << fast.size() << " and " << reference.size() << ", buffers " << fastBuffer
                      << " and " << referenceBuffer << ", generator "
                      << (fastNext == referenceNext ? "same" : "different")
                      << ")\n  page: " << Printable(page)
                      << "\n  fast: " << Printable(fast.substr(at, 80))
                      << "\n  ref:  " << Printable(reference.substr(at, 80));
        return false;
    }

    // Pages of up to 40 pieces after "<body>", 3,000 seeds, options drawn at random with `rows`
    // set near the end of the table and, last, a row that never matches and widens the window to
    // 9 to 19 bytes. The pieces from `rareFrom` on are taken only one time in ten they are drawn.
    void PiecePagesMatchTheReference(const std::vector<std::string>& pieces, std::size_t rareFrom,
                                     const std::vector<UserRow>& rows) {
        const std::string_view longRow = "<blockquote cite='q'";
        int failures = 0;
        for (std::uint32_t seed = 1; seed <= 3000 && failures < 5; ++seed) {
            Gen gen(seed);
            std::string page = "<body>";
            for (std::size_t i = Pick(gen, 40); i > 0; --i) {
                const std::size_t piece = Pick(gen, pieces.size());
                if (piece >= rareFrom && !Chance(gen, 10)) {
                    continue;
                }
                page += pieces[piece];
            }
            ProtectionOptions options = RandomOptions(gen);
            options.crHead = false;
            for (std::size_t i = 0; i < rows.size(); ++i) {
                options.tagPairs[kTagPairRows - 1 - rows.size() + i].Set(rows[i].open,
                                                                          rows[i].close);
            }
            const std::size_t length = 9 + Pick(gen, 11);
            options.tagPairs[kTagPairRows - 1].Set(longRow.substr(0, length), "</blockquote>");
            if (!Agree(page, options, RandomBufferSize(gen), RandomBufferSize(gen), seed)) {
                ++failures;
            }
        }
    }
};

// Thousands of small pages, every option drawn at random.
TEST_P(FastPassTest, RandomPagesMatchTheReference) {
    int failures = 0;
    for (std::uint32_t seed = 1; seed <= 4000 && failures < 5; ++seed) {
        Gen gen(seed);
        const std::string page = RandomPage(gen);
        const ProtectionOptions options = RandomOptions(gen);
        const std::size_t fastBuffer = RandomBufferSize(gen);
        const std::size_t referenceBuffer = RandomBufferSize(gen);
        if (!Agree(page, options, fastBuffer, referenceBuffer, seed)) {
            ++failures;
        }
    }
}

// Pages made of the markup that moves the contexts (style sheets, scripts, comments, their ends)
// with links between them, at every window length from 9 to 19 bytes.
TEST_P(FastPassTest, ContextPagesMatchTheReference) {
    const std::vector<std::string> pieces = {
        "<style>",
        "<STYLE media=x>",
        "</style>",
        "</Style >",
        "<styles>",
        "<script>",
        "</script>",
        "<SCRIPT",
        "</scr",
        "<!--",
        "-->",
        "<!-->",
        "--",
        "<",
        ">",
        "p{}",
        " ",
        "x",
        "<a href=\"mailto:me@x.example\">me</a>",
        "<a href=y>y</a>",
        "</body>\r\n",
        "<meta charset=x>",
        "<blockquote cite=q>b</blockquote>",
    };
    PiecePagesMatchTheReference(pieces, pieces.size(), {});
}

// Pages of comments that hold links, tag pairs and closing tags, cut anywhere, at every window
// length from 9 to 19 bytes: a link there acts only when it ends before the comment does, and the
// buffers of 1 and 7 bytes make the fast pass look past its buffer for the comment's end. A long
// run of text now and then puts a link's end past the capture limit.
TEST_P(FastPassTest, CommentPagesMatchTheReference) {
    const std::vector<std::string> pieces = {
        "<!--",
        "-->",
        "<!-->",
        "--",
        "->",
        ">",
        "<",
        " ",
        "x",
        "<a ",
        "<a href=\"mailto:me@x.example\">",
        "<a href=y>",
        "<a b>",
        "</a>",
        "</A>",
        "<pre>",
        "</pre>",
        "</body>\r\n",
        "</html>",
        "<script>",
        "</script>",
        "<meta charset=x>",
        std::string(kLinkCaptureLimit - 30, 'y'),
    };
    PiecePagesMatchTheReference(pieces, pieces.size() - 1,
                                {{"<pre", "</pre>"}, {"</html", "</html>"}});
}

// Longer pages: links near the 10,240-byte limit, many buffer refills, long runs of text.
TEST_P(FastPassTest, LongerPagesMatchTheReference) {
    int failures = 0;
    for (std::uint32_t seed = 100001; seed <= 100060 && failures < 3; ++seed) {
        Gen gen(seed);
        std::string page = "<html><head><title>t</title></head><body>";
        while (page.size() < 20000 + Pick(gen, 60000)) {
            if (Chance(gen, 5)) {
                // A link whose "</a>" comes just before, at or just after the limit.
                page += "<a href='mailto:x@y'>";
                page += std::string(kLinkCaptureLimit - 6 + Pick(gen, 8), 'y');
                page += "</a>";
            } else {
                page += RandomPage(gen);
            }
        }
        const ProtectionOptions options = RandomOptions(gen);
        const std::size_t sizes[] = {7, 4096, kDefaultBufferSize};
        if (!Agree(page, options, sizes[Pick(gen, 3)], kDefaultBufferSize, seed)) {
            ++failures;
        }
    }
}

// A "<a " whose ">" never comes, and one whose start tag runs for megabytes, are longer than the
// capture may hold in memory; the rest goes to a file with no name, is read back from it and
// written the same. A capture just within the bound needs no file.
TEST_P(FastPassTest, CapturesLongerThanMemoryHoldsMatchTheReference) {
    const std::string head = "<html><head></head><body><p>x</p>";
    const std::string longValue(3 * kHeldCaptureLimit + 12345, 'v');
    const struct {
        const char* name;
        std::string page;
        Spill spill;
    } cases[] = {
        {"unclosed", head + "<a href='" + longValue + " and the page ends", Spill::kNeeded},
        {"long start tag, mailto after the limit",
         head + "<a href='" + longValue + "mailto:me@x.example'>me</a> after</body></html>",
         Spill::kNeeded},
        {"long start tag, no mailto", head + "<a href='" + longValue + "'>me</a> after</body>",
         Spill::kNeeded},
        {"long start tag, no link end",
         head + "<a href='" + longValue + "'>" + std::string(kLinkCaptureLimit + 10, 'z'),
         Spill::kNeeded},
        {"long start tag, all of memory",
         head + "<a href='" + std::string(kHeldCaptureLimit - 40, 'w') + "'>a</a><a href=b>b</a>",
         Spill::kNever},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const CryptType type : {CryptType::ctEmailLinks, CryptType::ctAllLinks}) {
            for (const std::size_t buffer : {std::size_t{7}, kDefaultBufferSize}) {
                ProtectionOptions options;
                options.tagPairs = DefaultTagPairTable();
                options.crType = type;
                options.sign = true;
                EXPECT_TRUE(Agree(c.page, options, buffer, kDefaultBufferSize, 0, c.spill));
            }
        }
    }
}

// A meta element is read whole before the pass knows whether it declares the character set: one
// longer than any buffer, or than the look-ahead may hold in memory (then held on in a file with
// no name), or one whose ">" never comes, gives the reference's bytes, in the head and after the
// body tag, with and without the head encoded.
TEST_P(FastPassTest, MetaElementsLongerThanAnyBufferMatchTheReference) {
    const std::string longer(3 * kDefaultBufferSize + 17, 'm');
    const std::string beyond(kLookAheadMemoryLimit + kDefaultBufferSize, 'M');
    const struct {
        const char* name;
        std::string meta;
        Spill spill;
    } cases[] = {
        {"charset, longer than a buffer", "<meta charset=utf-8 content='" + longer + "'>",
         Spill::kNever},
        {"no charset, longer than a buffer", "<meta name=x content='" + longer + "'>",
         Spill::kNever},
        {"charset, beyond memory", "<meta content='" + beyond + "' charset=utf-8>", Spill::kNeeded},
        {"no charset, beyond memory", "<meta name='" + beyond + "'>", Spill::kNeeded},
        {"never closed", "<meta charset='utf-8 " + beyond, Spill::kNeeded},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool inHead : {true, false}) {
            const std::string page =
                inHead ? "<html><head>" + c.meta + "<title>t</title></head><body><p>x</p></body>"
                       : "<html><head></head><body><p>x" + c.meta + "<a href=y>y</a></p></body>";
            for (const bool crHead : {false, true}) {
                for (const std::size_t buffer : {std::size_t{7}, kDefaultBufferSize}) {
                    ProtectionOptions options;
                    options.tagPairs = DefaultTagPairTable();
                    options.crType = CryptType::ctWholePage;
                    options.crHead = crHead;
                    // A meta element is looked at only where the page is encoded.
                    const Spill spill = inHead && !crHead ? Spill::kNever : c.spill;
                    EXPECT_TRUE(Agree(page, options, buffer, kDefaultBufferSize, 0, spill))
                        << "in head " << inHead << ", crHead " << crHead;
                }
            }
        }
    }
}

// A disk that fills at any byte, in the page or in the file that a long capture or meta element
// goes on in, ends the protection with its error; the target stays as it was and nothing is left
// in the folder, with unnamed files and without.
TEST_P(FastPassTest, FullDiskDuringASpillLeavesNothing) {
    const std::string head = "<html><head></head><body><p>x</p>";
    const std::string pages[] = {
        head + "<a href='mailto:" + std::string(2 * kHeldCaptureLimit, 'v') + "'>me</a></body>",
        head + "<meta name='" + std::string(2 * kLookAheadMemoryLimit, 'M') + "'></body>",
    };
    for (const bool named : {false, true}) {
        UseNamedFilesOnly(named);
        for (const std::string& page : pages) {
            ProtectionOptions options;
            options.tagPairs = DefaultTagPairTable();
            options.crType = CryptType::ctWholePage;
            if (page.find("<a ") != std::string::npos) {
                options.crType = CryptType::ctEmailLinks;
            }
            Put(Path("page.htm"), page);
            for (const std::uint64_t budget :
                 {std::uint64_t{0}, std::uint64_t{1000}, std::uint64_t{kHeldCaptureLimit / 2},
                  std::uint64_t{kHeldCaptureLimit + 4097}, std::uint64_t{2 * kHeldCaptureLimit},
                  std::uint64_t{3 * kHeldCaptureLimit}}) {
                Put(Path("out.htm"), "old page");
                InjectWriteFailureAfter(budget);
                std::string message = "no error";
                try {
                    ProtectHtmlFile(Path("page.htm"), Path("out.htm"), options, 4096);
                } catch (const EngineError& e) {
                    message = e.what();
                }
                InjectWriteFailureAfter(std::nullopt);
                EXPECT_NE(message.find("No space left on device"), std::string::npos)
                    << message << ", budget " << budget;
                EXPECT_EQ(Get(Path("out.htm")), "old page") << budget;
                EXPECT_EQ(Names(), (std::vector<std::string>{"out.htm", "page.htm"}))
                    << "named " << named << ", budget " << budget;
            }
        }
    }
    UseNamedFilesOnly(false);
}

// The copy step on its own: the same bytes copied, the same left, the same script flag and the
// same end-of-input state as the byte-by-byte copy.
TEST_P(FastPassTest, CopyThroughPatternMatchesTheReference) {
    const char* const patterns[] = {"<head", "<body", ">",     "<html",   "</~N0>", "</pre>",
                                    "x",     "Xy",    "</scr", "<script", "</i>",   "a",
                                    "<!--",  "-->",   "--><b", "-<!--"};
    int failures = 0;
    for (std::uint32_t seed = 1; seed <= 1500 && failures < 5; ++seed) {
        Gen gen(seed);
        const std::string input = RandomPage(gen);
        const std::string_view pattern = patterns[Pick(gen, std::size(patterns))];
        const bool before = Chance(gen, 50);
        const bool comments = Chance(gen, 50);
        const bool commentBefore = comments && Chance(gen, 30);
        const std::size_t buffer = RandomBufferSize(gen);
        Put(Path("in"), input);
        struct Result {
            std::string copied, rest;
            bool flag = false, comment = false, exhausted = false;
        } results[2];
        for (int fast = 0; fast < 2; ++fast) {
            ByteReader in(Path("in"), buffer);
            ByteWriter out(Path("out"), buffer);
            bool flag = before;
            bool comment = commentBefore;
            if (fast == 1 && comments) {
                CopyThroughPattern(pattern, in, out, flag, comment);
            } else if (fast == 1) {
                CopyThroughPattern(pattern, in, out, flag);
            } else if (comments) {
                CopyThroughPatternReference(pattern, in, out, flag, comment);
            } else {
                CopyThroughPatternReference(pattern, in, out, flag);
            }
            out.Close();
            results[fast].exhausted = in.Exhausted();
            results[fast].flag = flag;
            results[fast].comment = comment;
            results[fast].copied = Get(Path("out"));
            for (int c; (c = in.Get()) >= 0;) {
                results[fast].rest.push_back(static_cast<char>(c));
            }
        }
        const bool same =
            results[0].copied == results[1].copied && results[0].rest == results[1].rest &&
            results[0].flag == results[1].flag && results[0].comment == results[1].comment &&
            results[0].exhausted == results[1].exhausted;
        if (!same) {
            ++failures;
            ADD_FAILURE() << "seed " << seed << ", pattern " << pattern << ", comments " << comments
                          << ": copied at " << FirstDifference(results[0].copied, results[1].copied)
                          << " differs\n  input: " << Printable(input);
        }
    }
}

// The run forms of the escaping give the bytes of the one-byte forms and leave the generator where
// they leave it, however the text is cut into parts.
TEST_P(FastPassTest, EscapedRunsMatchTheByteForms) {
    std::string text;
    for (int round = 0; round < 8; ++round) {
        for (int b = 0; b < 256; ++b) {
            text.push_back(static_cast<char>(b));
        }
    }
    for (const bool skip128 : {false, true}) {
        for (const std::size_t part : {std::size_t{1}, std::size_t{5}, std::size_t{4096}}) {
            const auto run = [&](bool fast, bool script) {
                Put(Path("o"), "");
                ByteWriter out(Path("o"), 7);
                Rng().Seed(99);
                if (!fast) {
                    if (script) {
                        WriteUnescapeScript(text, out, skip128);
                    } else {
                        for (const char c : text) {
                            WriteEscapedByte(static_cast<unsigned char>(c), out, skip128);
                        }
                    }
                } else {
                    if (script)
                        out.Write(kUnescapeScriptOpen);
                    for (std::size_t i = 0; i < text.size(); i += part) {
                        const std::string_view piece = std::string_view(text).substr(i, part);
                        if (script) {
                            WriteUnescapeScriptBytes(piece, out, skip128);
                        } else {
                            WriteEscapedBytes(piece, out, skip128);
                        }
                    }
                    if (script)
                        out.Write(kUnescapeScriptClose);
                }
                out.Close();
                return Get(Path("o")) + "|" + std::to_string(Rng().Next());
            };
            for (const bool script : {false, true}) {
                EXPECT_EQ(run(true, script), run(false, script))
                    << "skip128 " << skip128 << ", parts of " << part << ", script " << script;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sets, FastPassTest, ::testing::ValuesIn(AvailableInstructionSets()),
                         testing::SetName);

}  // namespace
}  // namespace veil::engine

namespace veil::engine {
namespace {

// Draws made in a batch are those made one by one, and leave the generator at the same place.
TEST(DrawBatchTest, SameDrawsAsOneByOne) {
    for (const std::size_t n : {0, 1, 3, 4, 5, 8, 1023, 1024, 4099}) {
        Random single(1'700'000'000);
        Random batch(1'700'000'000);
        std::vector<std::uint8_t> draws(n);
        batch.Draw100s(draws.data(), n);
        for (std::size_t i = 0; i < n; ++i) {
            ASSERT_EQ(draws[i], single.Draw100()) << "draw " << i << " of " << n;
        }
        EXPECT_EQ(batch.Next(), single.Next()) << n;
    }
}

}  // namespace
}  // namespace veil::engine
