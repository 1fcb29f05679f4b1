#include "engine/encoding_pass.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "engine/io.h"
#include "engine/protect.h"
#include "engine/random.h"
#include "transform_test_util.h"

namespace veil::engine {
namespace {

using testing::EscapeModel;

const std::string kOpen = "<script language=JavaScript>document.write(unescape('";
const std::string kClose = "'))</script>";
const std::string kSignature =
    "\r\n<p><div align=center><font face=Verdana size=1><a title='Quorvane Veilmark Pro - "
    "anti-SPAM and Web Content protection utility' href=https://www.quorvane.example/>Powered by "
    "<strong>Quorvane Veilmark Pro</strong></a></font></div>\r\n";

ProtectionOptions Options(CryptType type, bool sign = false) {
    ProtectionOptions options;
    options.crType = type;
    options.sign = sign;
    options.tagPairs = DefaultTagPairTable();
    return options;
}

// Runs the reference pass over `temp` (what pass 1 wrote) with stream buffers of 1, 7 and 64K
// bytes, and the fast pass with the same; every run must give the same bytes, which the call
// returns.
class EncodingPassTest : public testing::FolderTest {
protected:
    std::string Pass(const std::string& temp, const ProtectionOptions& options) {
        Put(Path("tmp"), temp);
        std::string first;
        for (const bool fast : {false, true}) {
            for (std::size_t size : {std::size_t{1}, std::size_t{7}, kDefaultBufferSize}) {
                SeedFromClock();
                ByteReader in(Path("tmp"), size);
                ByteWriter out(Path("out"), size);
                TransformState state;
                state.skip128Flag = options.skip128;
                if (fast) {
                    RunEncodingPass(in, out, options, state);
                } else {
                    RunEncodingPassReference(in, out, options, state);
                }
                out.Close();
                const std::string got = Get(Path("out"));
                if (!fast && size == 1) {
                    first = got;
                } else {
                    EXPECT_EQ(got, first) << "fast " << fast << ", buffer size " << size;
                }
            }
        }
        return first;
    }
};

TEST_F(EncodingPassTest, SignatureText) {
    EXPECT_EQ(SignatureHtml(), kSignature);
}

// The three types on one ordinary page.
TEST_F(EncodingPassTest, ProtectionTypes) {
    const std::string head = "<html><head><title>T</title></head><body bgcolor=white>";
    const std::string mail = "<a href='mailto:me@x.example'>Write</a>";
    const std::string web = "<a href='/p.htm'>Page</a>";
    const std::string text = "\r\n<p>Hi " + mail + " or " + web + ".</p>\r\n";
    const std::string tail = "</body></html>\r\n";
    const std::string page = head + text + tail;

    {
        EscapeModel model(false);
        const std::string mailScript = model.Script(mail);
        EXPECT_EQ(
            Pass(page, Options(CryptType::ctEmailLinks, true)),
            head + "\r\n<p>Hi " + mailScript + " or " + web + ".</p>\r\n" + kSignature + tail);
    }
    {
        EscapeModel model(false);
        const std::string mailScript = model.Script(mail);
        const std::string webScript = model.Script(web);
        EXPECT_EQ(Pass(page, Options(CryptType::ctAllLinks, true)),
                  head + "\r\n<p>Hi " + mailScript + " or " + webScript + ".</p>\r\n" + kSignature +
                      tail);
    }
    {
        EscapeModel model(false);
        const std::string body = model.Bytes(text);
        const std::string got = Pass(page, Options(CryptType::ctWholePage, true));
        EXPECT_EQ(got, head + kOpen + body + kClose + kSignature + tail);
        EXPECT_EQ(got.find("'+'"), std::string::npos);
    }
    // Any other value acts as e-mail links only.
    EscapeModel model(false);
    const std::string mailScript = model.Script(mail);
    EXPECT_EQ(Pass(page, Options(static_cast<CryptType>(7))),
              head + "\r\n<p>Hi " + mailScript + " or " + web + ".</p>\r\n" + tail);
}

TEST_F(EncodingPassTest, MailtoIsFoundInAnyCaseButOnlyWithItsColon) {
    const struct {
        std::string link;
        bool encoded;
    } cases[] = {
        {"<a href='mailto:a@b.example'>a</a>", true},
        {"<a href='MAILTO:a@b.example'>a</a>", true},
        {"<A HREF='MailTo:a@b.example'>a</A>", true},
        {"<a href='/mailto'>mailto</a>", false},
        {"<a href='x'>write to mailto: us</a>", true},   // the text of the link counts too
        {"<a\thref='mailto:a@b.example'>a</a>", false},  // "<a " needs its space
    };
    for (const auto& c : cases) {
        const std::string page = "<body>" + c.link + " end of page";
        EscapeModel model(false);
        const std::string expected =
            "<body>" + (c.encoded ? model.Script(c.link) : c.link) + " end of page";
        EXPECT_EQ(Pass(page, Options(CryptType::ctEmailLinks)), expected) << c.link;
    }
}

TEST_F(EncodingPassTest, TwoLinksInARowAreBothCaptured) {
    const std::string a = "<a href='1.htm'>one</a>";
    const std::string b = "<a href='2.htm'>two</a>";
    EscapeModel model(false);
    const std::string sa = model.Script(a);
    const std::string sb = model.Script(b);
    EXPECT_EQ(Pass("<body>" + a + b + " end of page", Options(CryptType::ctAllLinks)),
              "<body>" + sa + sb + " end of page");
}

// A link of nine bytes fills the window: the capture runs on to the next ">" and "</a>", so the
// following link joins it.
TEST_F(EncodingPassTest, ShortLinkInTheWindowJoinsTheNext) {
    const std::string joined = "<a b></a> and <a href='2'>two</a>";
    EscapeModel model(false);
    EXPECT_EQ(Pass("<body>" + joined + " end of page", Options(CryptType::ctAllLinks)),
              "<body>" + model.Script(joined) + " end of page");
}

TEST_F(EncodingPassTest, LinkCaptureLimit) {
    const std::string start = "<a href='x.htm'>";
    const std::string spaces(9, ' ');
    {
        // "</a>" ends exactly at the 10,240th byte after the start tag: encoded.
        const std::string link = start + std::string(kLinkCaptureLimit - 4, 'y') + "</a>";
        EscapeModel model(false);
        EXPECT_EQ(Pass("<body>" + link + " end of page", Options(CryptType::ctAllLinks)),
                  "<body>" + model.Script(link) + " end of page");
    }
    {
        // One byte more: the capture stops after 10,240 bytes and is written plain, L spaces
        // after it, and the page goes on.
        const std::string text = std::string(kLinkCaptureLimit - 3, 'y');
        const std::string page = "<body>" + start + text + "</a> end of page";
        const std::string got = Pass(page, Options(CryptType::ctAllLinks));
        const std::size_t cut = 6 + start.size() + kLinkCaptureLimit;
        EXPECT_EQ(got, page.substr(0, cut) + spaces + page.substr(cut));
    }
    // A link cut off by the end of the page is written plain, L spaces after it.
    for (const std::string page : {"<body><a href='x.htm'>yy", "<body><a href='x.htm' title=t"}) {
        EXPECT_EQ(Pass(page, Options(CryptType::ctAllLinks)), page + spaces) << page;
    }
}

TEST_F(EncodingPassTest, TagPairsToSkipStayPlain) {
    ProtectionOptions options = Options(CryptType::ctWholePage, true);
    options.tagPairs[2].Set("<pre", "</pre>");
    const std::string page = "<body>ab<PRE class=x>keep <me></pre>cd</body></html>";
    EscapeModel model(false);
    const std::string ab = model.Bytes("ab");
    const std::string cd = model.Bytes("cd");
    EXPECT_EQ(Pass(page, options), "<body>" + kOpen + ab + kClose + "<PRE class=x>keep <me></pre>" +
                                       kOpen + cd + kClose + kSignature + "</body></html>");
}

// The search for the end tag starts after the window, so one inside it is not seen.
TEST_F(EncodingPassTest, EndTagInsideTheWindowIsPassedOver) {
    ProtectionOptions options = Options(CryptType::ctWholePage);
    options.tagPairs[2].Set("<i>", "</i>");
    const std::string page = "<body><i>x</i> plain <i>y</i> rest of page";
    EscapeModel model(false);
    EXPECT_EQ(Pass(page, options), "<body>" + kOpen + kClose + "<i>x</i> plain <i>y</i>" + kOpen +
                                       model.Bytes(" rest of page") + kClose);
}

TEST_F(EncodingPassTest, EmptyEndTagCopiesOnlyTheWindow) {
    ProtectionOptions options = Options(CryptType::ctWholePage);
    options.tagPairs[2].Set("<b>", "");
    const std::string page = "<body><b>bold text</b> rest";
    EscapeModel model(false);
    EXPECT_EQ(Pass(page, options), "<body>" + kOpen + kClose + "<b>bold t" + kOpen +
                                       model.Bytes("ext</b> rest") + kClose);
}

TEST_F(EncodingPassTest, UserHtmlRowClosesSignsAndReopens) {
    ProtectionOptions options = Options(CryptType::ctWholePage, true);
    options.tagPairs[2].Set("</html", ">");
    const std::string page = "<body>x</html>\r\nmore text\r\n";
    EscapeModel model(false);
    const std::string x = model.Bytes("x");
    EXPECT_EQ(Pass(page, options), "<body>" + kOpen + x + kClose + kSignature +
                                       "</html>\r\nmore text\r\n" + kOpen + kClose);
}

// The window is as long as the longest start tag: a closing body tag needs that many bytes.
TEST_F(EncodingPassTest, WindowLengthFollowsTheLongestStartTag) {
    const std::string page = "<body>x</body>\r\n";  // nine bytes from "</body"
    {
        EscapeModel model(false);
        const std::string x = model.Bytes("x");
        EXPECT_EQ(Pass(page, Options(CryptType::ctWholePage, true)),
                  "<body>" + kOpen + x + kClose + kSignature + "</body>\r\n");
    }
    {
        ProtectionOptions options = Options(CryptType::ctWholePage, true);
        options.tagPairs[2].Set("<noscript>", "</noscript>");  // ten characters
        EscapeModel model(false);
        EXPECT_EQ(Pass(page, options), "<body>" + kOpen + model.Bytes("x</body>\r\n") + kClose);
    }
    {
        // A body tag ending the page with one line break: the window never fills there.
        EscapeModel model(false);
        EXPECT_EQ(Pass("<body>x</body>\n", Options(CryptType::ctWholePage, true)),
                  "<body>" + kOpen + model.Bytes("x</body>\n") + kClose);
    }
    {
        // With a 19-byte window, a "<script" within it keeps the closing body tag from acting.
        ProtectionOptions options = Options(CryptType::ctWholePage, true);
        options.tagPairs[2].Set("<div class=keep-me>", "</div>");
        const std::string rest = "x</body><script>y</script>\r\n";
        EscapeModel model(false);
        EXPECT_EQ(Pass("<body>" + rest, options), "<body>" + kOpen + model.Bytes(rest) + kClose);
    }
}

TEST_F(EncodingPassTest, RowsThatNeverAct) {
    ProtectionOptions options = Options(CryptType::ctAllLinks);
    options.tagPairs[2].Set("<script", "</script>");
    options.tagPairs[3].Set("</body><", "x");
    options.tagPairs[4].Set("<a href", "</a>");
    const std::string link = "<a href='1'>one</a>";
    const std::string page =
        "<body><script>var s='<a href=\"m\">m</a>';</script>" + link + "</body></html>";
    EscapeModel model(false);
    EXPECT_EQ(Pass(page, options), "<body><script>var s='<a href=\"m\">m</a>';</script>" +
                                       model.Script(link) + "</body></html>");
}

TEST_F(EncodingPassTest, PositioningSkipsABodyTagInsideAScript) {
    const std::string start =
        "<html><head><script>document.write('<body onload=x()>')</script></head><body>";
    const std::string page = start + "text</body></html>";
    EscapeModel model(false);
    EXPECT_EQ(Pass(page, Options(CryptType::ctWholePage)),
              start + kOpen + model.Bytes("text") + kClose + "</body></html>");
}

TEST_F(EncodingPassTest, NoBodyTag) {
    const std::string page = "<html><head></head><p>text</p></html>\r\n";
    EXPECT_EQ(Pass(page, Options(CryptType::ctAllLinks, true)), page);
    EXPECT_EQ(Pass(page, Options(CryptType::ctWholePage, true)), page + kOpen + kClose);
}

TEST_F(EncodingPassTest, EncryptedHead) {
    ProtectionOptions options = Options(CryptType::ctWholePage);
    options.crHead = true;
    const std::string inner = "<head><title>T</title></head><body>x";
    {
        EscapeModel model(false);
        EXPECT_EQ(Pass("<HTML lang=en>" + inner + "</body></html>", options),
                  "<HTML lang=en>" + kOpen + model.Bytes(inner) + kClose + "</body></html>");
    }
    // Without an html tag everything is copied and an empty script follows.
    const std::string page = inner + "</body>";
    EXPECT_EQ(Pass(page, options), page + kOpen + kClose);
    options.crType = CryptType::ctEmailLinks;
    EXPECT_EQ(Pass(page, options), page);
}

TEST_F(EncodingPassTest, HighBytesWithAndWithoutSkip128) {
    std::string high;
    for (int b = 128; b < 256; ++b)
        high.push_back(static_cast<char>(b));
    const std::string page = "<body>" + high + "</body>\r\n";
    ProtectionOptions options = Options(CryptType::ctWholePage);
    options.skip128 = true;
    EXPECT_EQ(Pass(page, options), "<body>" + kOpen + high + kClose + "</body>\r\n");
    options.skip128 = false;
    EscapeModel model(false);
    const std::string escaped = model.Bytes(high);
    EXPECT_EQ(Pass(page, options), "<body>" + kOpen + escaped + kClose + "</body>\r\n");
    EXPECT_NE(escaped, high);
}

TEST_F(EncodingPassTest, ZeroBytesAreCarriedThrough) {
    const std::string z(1, '\0');
    {
        // A zero byte before "<script" in the window does not hide it.
        const std::string page =
            "<body>" + z + "<script>w('<a href=\"mailto:a@b\">a</a>')</script>";
        EXPECT_EQ(Pass(page, Options(CryptType::ctEmailLinks)), page);
    }
    {
        const std::string link = "<a href='mailto:a@b'>x" + z + "y</a>";
        EscapeModel model(false);
        const std::string got =
            Pass("<body>" + z + link + z + " end of page", Options(CryptType::ctEmailLinks));
        EXPECT_EQ(got, "<body>" + z + model.Script(link) + z + " end of page");
        EXPECT_EQ(testing::DecodeScripts(got), "<body>" + z + link + z + " end of page");
    }
    {
        const std::string text = "a" + z + "b" + z + "</body>";
        EscapeModel model(false);
        EXPECT_EQ(Pass("<body>" + text + "  ", Options(CryptType::ctWholePage)),
                  "<body>" + kOpen + model.Bytes("a" + z + "b" + z) + kClose + "</body>  ");
    }
}

TEST_F(EncodingPassTest, EmptyAndShortPages) {
    EXPECT_EQ(Pass("", Options(CryptType::ctWholePage)), kOpen + kClose);
    EXPECT_EQ(Pass("", Options(CryptType::ctAllLinks)), "");
    EscapeModel model(false);
    EXPECT_EQ(Pass("<body>abc", Options(CryptType::ctWholePage)),
              "<body>" + kOpen + model.Bytes("abc") + kClose);
}

}  // namespace
}  // namespace veil::engine

namespace veil::engine {
namespace {

// The body and html tags in comments (conditional comments of old browsers) and in scripts are
// passed over; the encoding starts after the page's own tag.
TEST_F(EncodingPassTest, PositioningPassesOverTagsInCommentsAndScripts) {
    const struct {
        const char* name;
        bool crHead;
        std::string start;  // copied unchanged, through the tag the encoding starts after
        std::string rest;
    } cases[] = {
        {"body in a conditional comment", false,
         "<html><head></head><!--[if IE]><body class=ie><![endif]-->\r\n<body class=other>",
         "text</body>"},
        {"body revealed to other browsers", false,
         "<head></head><!--[if IE]><body class=ie><![endif]--><!--[if !IE]><!--><body>",
         "<!--<![endif]-->text</body>"},
        {"an empty comment ends at once", false, "<!--><body>", "x"},
        {"a script in a comment is none", false, "<!-- <script> --><body>", "x"},
        {"a comment in a script string is none", false, "<script>var c = '<!--';</script><body>",
         "x"},
        {"html in the old browsers' boilerplate", true,
         "<!DOCTYPE html>\r\n<!--[if lt IE 7]><html class=ie6><![endif]-->\r\n"
         "<!--[if gt IE 8]><!--><html class=modern>",
         "<!--<![endif]--><head><title>t</title></head><body>x</body>"},
        {"html in a script string", true,
         "<script>var page = \"<html><body></body></html>\";</script>\r\n<html lang=en>",
         "<head></head><body>x</body>"},
        {"html in the copyright comment", true, "\r\n<!--<html>-->\r\n<html>", "<body>x</body>"},
    };
    for (const auto& c : cases) {
        ProtectionOptions options = Options(CryptType::ctWholePage);
        options.crHead = c.crHead;
        EscapeModel model(false);
        EXPECT_EQ(Pass(c.start + c.rest, options), c.start + kOpen + model.Bytes(c.rest) + kClose)
            << c.name;
    }
}

// A comment that never ends, like a page without the tag, leaves nothing to encode.
TEST_F(EncodingPassTest, PositioningInAnUnendedCommentFindsNoTag) {
    for (const bool crHead : {false, true}) {
        ProtectionOptions options = Options(CryptType::ctWholePage);
        options.crHead = crHead;
        for (const std::string page :
             {"<!-- <html><body>x</body>", "<head></head><body>x</body>"}) {
            if (!crHead && page[1] == 'h') {
                continue;
            }
            EXPECT_EQ(Pass(page, options), page + kOpen + kClose) << page << " crHead " << crHead;
        }
    }
}

// Inside a style sheet no row is tested: its "<!--" is style text, encoded with the rest, and the
// whole-page script is not closed inside it.
TEST_F(EncodingPassTest, RowsRestInsideStyleSheets) {
    ProtectionOptions options = Options(CryptType::ctWholePage, true);
    options.tagPairs[2].Set("<!--", "-->");
    const std::string style = "<style type=text/css>\r\n<!-- p { color: red } -->\r\n</style>";
    const std::string comment = "<!-- the page's own -->";
    const std::string page = "<body>" + style + "x" + comment + "y</body>\r\n";
    {
        EscapeModel model(false);
        const std::string before = model.Bytes(style + "x");
        const std::string after = model.Bytes("y");
        EXPECT_EQ(Pass(page, options), "<body>" + kOpen + before + kClose + comment + kOpen +
                                           after + kClose + kSignature + "</body>\r\n");
    }
    // The same in capitals, and with the end tag followed by a space.
    const std::string shouting = "<STYLE>\r\n<!-- P { } -->\r\n</STYLE >";
    {
        EscapeModel model(false);
        const std::string before = model.Bytes(shouting);
        EXPECT_EQ(Pass("<body>" + shouting + comment + "</body>\r\n", options),
                  "<body>" + kOpen + before + kClose + comment + kOpen + kClose + kSignature +
                      "</body>\r\n");
    }
    // A link in a style sheet's text is not captured; one after it is.
    const std::string link = "<a href='mailto:a@b.example'>a</a>";
    const std::string linkInStyle = "<style>/* <a href='mailto:c@d'>c</a> */</style>";
    EscapeModel model(false);
    const std::string script = model.Script(link);
    EXPECT_EQ(
        Pass("<body>" + linkInStyle + link + " end of page", Options(CryptType::ctEmailLinks)),
        "<body>" + linkInStyle + script + " end of page");
}

// A script may write "<style>", with its end tag as "<\/style>": that starts no style sheet, and
// the links after it are still encoded. A tag named like a style sheet ("<styles") is none.
TEST_F(EncodingPassTest, StyleSheetsWrittenByScriptsDoNotCount) {
    const std::string link = "<a href='mailto:a@b.example'>a</a>";
    for (const std::string before :
         {"<script>document.write('<style>.x { }<\\/style>');</script>", "<styles>x</styles>"}) {
        EscapeModel model(false);
        const std::string script = model.Script(link);
        EXPECT_EQ(Pass("<body>" + before + link + " end of page", Options(CryptType::ctAllLinks)),
                  "<body>" + before + script + " end of page")
            << before;
    }
}

// A style sheet's text is text, and only a "<style" outside scripts and comments begins one: a
// "<script" in a style sheet, a script right after one, a "<style" in a comment or in a script
// leave the rows tested after them. In every type the link that follows is encoded and the
// whole-page script closes before the closing body tag, whatever the longest row: a row that
// never matches widens the window from 9 to 19 bytes.
TEST_F(EncodingPassTest, PageContextsAroundStyleSheets) {
    const std::string link = "<a href=\"mailto:me@x.example\">me</a>";
    const std::string tail = "</body>\r\n</html>\r\n\r\n";  // room for a 19-byte window
    const std::string befores[] = {
        "<style>/* <script> */</style><script>var x;</script>",
        "<style>p{}</style><script>x</script>",
        "<!-- <style> --><p>t</p>",
        "<style>a<script>b</style><p>t</p>",
        "<STYLE>a</SCRIPT></STYLE ><p>t</p>",
        "<style><!-- p{} --></style><!-- <style> -->-->",
        "<script>document.write(\"<style>\")</script><p>t</p>",
        "<script>var c = \"<!--\";</script><style>p{}</style>",
        "<!--><style>p{}</style>",
    };
    const std::string_view longRow = "<blockquote cite='q'";
    for (const std::string& before : befores) {
        const std::string page = "<body>" + before + link + tail;
        for (std::size_t length = 9; length <= 19; ++length) {
            for (const CryptType type :
                 {CryptType::ctEmailLinks, CryptType::ctAllLinks, CryptType::ctWholePage}) {
                ProtectionOptions options = Options(type, true);
                options.tagPairs[2].Set(longRow.substr(0, length), "</blockquote>");
                EscapeModel model(false);
                const std::string expected =
                    type == CryptType::ctWholePage
                        ? "<body>" + kOpen + model.Bytes(before + link) + kClose + kSignature + tail
                        : "<body>" + before + model.Script(link) + kSignature + tail;
                EXPECT_EQ(Pass(page, options), expected)
                    << before << ", window " << length << ", type " << int(type);
            }
        }
    }
}

// The script flag does not know comments: a "<script" in one keeps the rows untested until a
// "</script>". A style sheet after it takes back only what the windows saw ahead of its own text,
// so the page reads as it would without the style sheet.
TEST_F(EncodingPassTest, StyleSheetLeavesTheScriptFlagAsThePageSetIt) {
    const std::string link = "<a href=\"mailto:me@x.example\">me</a>";
    const std::string_view longRow = "<blockquote cite='q'";
    for (const std::string style :
         {"", "<style>p{}</style>", "<style>a<script>b</style>", "<style>a</script></style>"}) {
        const std::string page =
            "<body><!-- <script> -->" + style + link + "<script></script>" + link + "</body>\r\n";
        for (std::size_t length = 9; length <= 19; ++length) {
            ProtectionOptions options = Options(CryptType::ctEmailLinks);
            options.tagPairs[2].Set(longRow.substr(0, length), "</blockquote>");
            EscapeModel model(false);
            const std::string second = model.Script(link);
            EXPECT_EQ(Pass(page, options), "<body><!-- <script> -->" + style + link +
                                               "<script></script>" + second + "</body>\r\n")
                << style << ", window " << length;
        }
    }
}

// A user row for style sheets acts as it always did: the window that begins one is not inside it.
TEST_F(EncodingPassTest, UserStyleRowStillActs) {
    ProtectionOptions options = Options(CryptType::ctWholePage);
    options.tagPairs[2].Set("<style", "</style>");
    const std::string style = "<style>p { }</style>";
    EscapeModel model(false);
    const std::string x = model.Bytes("x");
    EXPECT_EQ(Pass("<body>" + style + "x", options),
              "<body>" + kOpen + kClose + style + kOpen + x + kClose);
}

// With the whole page encoded, a meta element that declares the character set is copied plain
// through its ">", however long it is, so the browser reads it before any script; other meta
// elements are encoded like the rest.
TEST_F(EncodingPassTest, CharsetDeclarationStaysPlain) {
    const struct {
        std::string meta;
        bool plain;
    } cases[] = {
        {"<meta charset=\"utf-8\">", true},
        {"<META CHARSET=UTF-8>", true},
        {"<meta/charset='utf-8'>", true},
        {"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">", true},
        {"<meta content='text/html; CHARSET=windows-1251' HTTP-EQUIV=content-type>", true},
        {"<meta name=\"description\" content=\"" + std::string(5000, 'd') + "\" charset=utf-8>",
         true},
        {"<meta name=\"description\" content=\"a charset guide\">", false},
        {"<meta http-equiv=\"refresh\" content=\"5; charset=x\">", false},
        {"<meta http-equiv=\"Content-Type\" content=\"text/html\">", false},
        {"<meta name=charsets content=x>", false},
        {"<metadata charset=utf-8>", false},
        {"<meta>", false},
    };
    for (const auto& c : cases) {
        ProtectionOptions options = Options(CryptType::ctWholePage);
        options.crHead = true;
        const std::string page = "<html><head>" + c.meta + "<title>T</title></head>";
        EscapeModel model(false);
        std::string expected;
        if (c.plain) {
            const std::string head = model.Bytes("<head>");
            const std::string title = model.Bytes("<title>T</title></head>");
            expected = "<html>" + kOpen + head + kClose + c.meta + kOpen + title + kClose;
        } else {
            expected = "<html>" + kOpen + model.Bytes(page.substr(6)) + kClose;
        }
        EXPECT_EQ(Pass(page, options), expected) << c.meta;
        // The link types leave the head as it is anyway.
        options.crType = CryptType::ctAllLinks;
        EXPECT_EQ(Pass(page, options), page) << c.meta;
    }
}

// A charset declaration in a comment declares nothing: it is encoded with the comment, in the
// head and in the body alike, so that no written "<!--" is left open before a plain part. One
// after the comment's end stays plain, in the body too, as a page may declare its code page there.
TEST_F(EncodingPassTest, CharsetDeclarationInACommentIsEncodedWithIt) {
    const std::string meta = "<meta charset=\"utf-8\">";
    const std::string tail = "</body>\r\n</html>\r\n";
    const struct {
        bool crHead;
        std::string start;   // copied unchanged
        std::string before;  // encoded before the declaration
        std::string after;   // encoded after it
        bool plain;
    } cases[] = {
        {false, "<body>", "<!-- " + meta + " -->", "<p>t</p>", false},
        {false, "<body>", "<!--[if IE]>" + meta + "<![endif]-->", "<p>t</p>", false},
        {true, "<html>", "<head><!--[if IE]>" + meta + "<![endif]-->", "<title>T</title></head>",
         false},
        {false, "<body>", "<!-- x -->", "<p>t</p>", true},
        {false, "<body>", "<!-->", "<p>t</p>", true},
        {true, "<html>", "<head><!-- x -->", "<title>T</title></head>", true},
    };
    for (const auto& c : cases) {
        ProtectionOptions options = Options(CryptType::ctWholePage);
        options.crHead = c.crHead;
        const std::string page = c.start + c.before + (c.plain ? meta : "") + c.after + tail;
        EscapeModel model(false);
        const std::string before = model.Bytes(c.before);
        const std::string expected =
            c.plain ? c.start + kOpen + before + kClose + meta + kOpen + model.Bytes(c.after) +
                          kClose + tail
                    : c.start + kOpen + before + model.Bytes(c.after) + kClose + tail;
        EXPECT_EQ(Pass(page, options), expected) << c.before;
    }
}

// A part of the page: text, a link that the link types capture, or a tag pair to skip.
enum class Part { kText, kLink, kPair };
struct PagePart {
    std::string bytes;
    Part kind = Part::kText;
};

// The pass's output for "<body>", the parts, the signature and `tail`. With ctWholePage the parts
// are one script that closes around each tag pair; otherwise each link is a script when the type
// encodes it, and the rest is plain.
std::string Expected(CryptType type, const std::vector<PagePart>& parts, const std::string& tail) {
    EscapeModel model(false);
    const bool wholePage = type == CryptType::ctWholePage;
    std::string out = "<body>" + (wholePage ? kOpen : "");
    for (const PagePart& part : parts) {
        if (wholePage) {
            out += part.kind == Part::kPair ? kClose + part.bytes + kOpen : model.Bytes(part.bytes);
        } else {
            const bool encoded =
                part.kind == Part::kLink && (type == CryptType::ctAllLinks ||
                                             part.bytes.find("mailto:") != std::string::npos);
            out += encoded ? model.Script(part.bytes) : part.bytes;
        }
    }
    return out + (wholePage ? kClose : "") + kSignature + tail;
}

// In a comment no row is a tag pair, the closing rows included: the bytes are the comment's own,
// encoded with it in whole-page mode. A link that begins in a comment is captured only when its
// "</a>" comes before the comment's "-->", so a commented-out address stays protected; one that
// the comment's end cuts, or whose capture would be capped, is the comment's text. Rows and links
// after the comment's end act as ever. In every type and at every window length (a row that never
// matches widens it from 9 to 19 bytes) the link after the comment is encoded and the signature
// stands before the closing body tag.
TEST_F(EncodingPassTest, RowsAndLinksInsideAComment) {
    const std::string mail = "<a href=\"mailto:me@x.example\">me</a>";
    const std::string old = "<a href=\"mailto:old@x.example\">old</a>";
    const std::string tail = "</body>\r\n</html>\r\n\r\n";  // room for a 19-byte window
    const std::string far(kLinkCaptureLimit, 'y');
    const std::vector<PagePart> pages[] = {
        // Tag pairs and closing rows inside comments.
        {{"<!-- <pre>old text here</pre> --><p>Hello</p>"}},
        {{"<!-- <pre>never ended --><p>t</p>"}},
        {{"<!-- </body> --><p>t</p>"}},
        {{"<!-- </html> --><p>t</p>"}},
        {{"<!--[if IE]><pre>x</pre><![endif]--><p>t</p>"}},
        {{"<!-- <!-- <pre>x</pre> --><p>t</p>"}},
        // Links that the comment's end cuts, in the start tag, in the text or in the window.
        {{"<!-- <a href=\"old.htm\"> --><p>Write to "}, {mail, Part::kLink}, {" today.</p>"}},
        {{"<!-- <a href=x -->"}},
        {{"<!-- <a -->"}},
        {{"<!-- <a href=x>old --> </a>"}},
        {{"<!-- <a b></a> -->"}},
        {{"<!-- <a href=x-->"}, {"<a href=y.htm>longer than the window</a>", Part::kLink}},
        // Links wholly inside a comment.
        {{"<!-- "}, {old, Part::kLink}, {" -->"}},
        {{"<!-- "}, {"<a href=old.htm>old</a>", Part::kLink}, {" <pre> -->"}},
        {{"<!-- "}, {"<a href=old.htm>a -- b</a>", Part::kLink}, {"> -->"}},
        // A capture that would be capped is the comment's text, so the next link is found.
        {{"<!-- <a href=\"first.htm\">" + far}, {old, Part::kLink}, {" -->"}},
        // Rows after the comment's end act.
        {{"<!-->"}, {"<pre>longer than the window</pre>", Part::kPair}},
        {{"<!-- <pre> -->"}, {"<pre>longer than the window</pre>", Part::kPair}},
    };
    for (const std::vector<PagePart>& parts : pages) {
        std::string page = "<body>";
        for (const PagePart& part : parts) {
            page += part.bytes;
        }
        page += mail + tail;
        std::vector<PagePart> all = parts;
        all.push_back({mail, Part::kLink});
        for (std::size_t length = 9; length <= 19; ++length) {
            for (const CryptType type :
                 {CryptType::ctEmailLinks, CryptType::ctAllLinks, CryptType::ctWholePage}) {
                ProtectionOptions options = Options(type, true);
                options.tagPairs[2].Set("<pre", "</pre>");
                options.tagPairs[3].Set("</html", "</html>");
                options.tagPairs[4].Set(std::string_view("<blockquote cite='q'").substr(0, length),
                                        "</blockquote>");
                const std::string got = Pass(page, options);
                EXPECT_EQ(got, Expected(type, all, tail))
                    << page.substr(0, 80) << ", window " << length << ", type " << int(type);
                EXPECT_EQ(got.find("@x.example"), std::string::npos) << page.substr(0, 80);
            }
        }
    }
}

// A link in a comment that the end of the page cuts is left as the comment's text, with no
// spaces after it: its capture would be capped.
TEST_F(EncodingPassTest, LinkInAnUnendedCommentAtTheEndOfThePage) {
    for (const std::string page : {"<body><!-- <a href='x.htm'>yy", "<body><!-- <a href=x"}) {
        for (const CryptType type : {CryptType::ctEmailLinks, CryptType::ctAllLinks}) {
            EXPECT_EQ(Pass(page, Options(type)), page) << page;
        }
    }
}

TEST_F(EncodingPassTest, CharsetDeclarationAtTheEdges) {
    ProtectionOptions options = Options(CryptType::ctWholePage);
    {
        // Shorter than a 19-byte window: the window moves on past its ">".
        options.tagPairs[2].Set("<div class=keep-me>", "</div>");
        const std::string meta = "<meta charset=x>";
        EscapeModel model(false);
        const std::string rest = model.Bytes("<p>after</p>");
        EXPECT_EQ(Pass("<body>" + meta + "<p>after</p>", options),
                  "<body>" + kOpen + kClose + meta + kOpen + rest + kClose);
        // Right at the end of the page, with fewer bytes than a window after it.
        EscapeModel end(false);
        const std::string tail = end.Bytes("abc");
        EXPECT_EQ(Pass("<body>" + meta + "abc", options),
                  "<body>" + kOpen + kClose + meta + kOpen + tail + kClose);
    }
    {
        // Cut off by the end of the page: no element, so encoded.
        const std::string page = "<body><meta charset=utf-8 and no end";
        EscapeModel model(false);
        EXPECT_EQ(Pass(page, Options(CryptType::ctWholePage)),
                  "<body>" + kOpen + model.Bytes(page.substr(6)) + kClose);
    }
    {
        // A "<meta" inside another meta element's attributes is no element of its own.
        const std::string page = "<body><meta content='<meta charset=x>'>";
        EscapeModel model(false);
        EXPECT_EQ(Pass(page, Options(CryptType::ctWholePage)),
                  "<body>" + kOpen + model.Bytes(page.substr(6)) + kClose);
    }
    {
        // In a script a declaration is script text; so is one that a row left plain already.
        const std::string script = "<script>w('<meta charset=x>')</script>";
        EscapeModel model(false);
        EXPECT_EQ(Pass("<body>" + script, Options(CryptType::ctWholePage)),
                  "<body>" + kOpen + model.Bytes(script) + kClose);
        ProtectionOptions row = Options(CryptType::ctWholePage);
        row.tagPairs[2].Set("<meta", ">");
        EXPECT_EQ(Pass("<body><meta charset=x>", row),
                  "<body>" + kOpen + kClose + "<meta charset=x>" + kOpen + kClose);
    }
}

}  // namespace
}  // namespace veil::engine
