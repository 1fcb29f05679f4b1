/*
 * Checks the page transformer from end to end by building the expected output in full and
 * comparing it byte for byte. The constants and small builders at the top are the pieces of added
 * markup, and the tests string them together around a page in the order in which they must appear.
 * Encoded parts are predicted by EscapeModel or turned back with DecodeScripts; the escapes depend
 * on the clock, which SetClock replaces. ProtectTest::Protect runs one page through the entry
 * points and buffer sizes and returns the result they agree on, while the failure tests call
 * ProtectHtmlFile directly and look at what is left in the folder.
 */
#include "engine/protect.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/error.h"
#include "engine/io.h"
#include "engine/random.h"
#include "memory_page.h"
#include "transform_test_util.h"

namespace veil::engine {
namespace {

using testing::DecodeScripts;
using testing::EscapeModel;
namespace fs = std::filesystem;

// ---- the page additions, piece by piece ----

const std::string kOpen = "<script language=JavaScript>document.write(unescape('";
// Ends the string, the calls and the script that kOpen begins. PlainParts and the fixture tests
// find the encoded parts by this pair, so both have to match the engine's output to the byte.
const std::string kClose = "'))</script>";
const std::string kSignatureComment =
    "\r\n<!-- Powered by Quorvane Veilmark Pro. More info in www.quorvane.example-->\r\n\r\n";
// Written when options.sign is set, right before the closing body tag. In a whole-page run it
// follows kClose, so it stays readable outside the encoded script.
const std::string kSignatureHtml =
    "\r\n<p><div align=center><font face=Verdana size=1><a title='Quorvane Veilmark Pro - "
    "anti-SPAM and Web Content protection utility' href=https://www.quorvane.example/>Powered by "
    "<strong>Quorvane Veilmark Pro</strong></a></font></div>\r\n";
const std::string kFrameBreaker =
    "\r\n<script>if(frames){if(top.frames.length>0)top.location.href=self.location;}</script>\r\n";
// The five meta lines go directly behind the end of the head tag, in the order in which they are
// declared here. With crHead set they are encoded together with the head.
const std::string kNoCache = "\r\n  <meta http-equiv='pragma' content='no-cache'>\r\n";
const std::string kExpires = "\r\n  <meta http-equiv='expires' content='-1'>\r\n";
const std::string kRobots = "\r\n  <meta name='robots' content='noindex'>\r\n";
const std::string kRevisit = "\r\n  <meta name='revisit-after' content='1 days'>\r\n";
const std::string kImageToolbar = "\r\n<meta http-equiv='imagetoolbar' content='no'>\r\n";
// Goes behind the body tag, after the right-button block when both are set. A whole-page run
// encodes it with the body; the link types leave it plain.
const std::string kNoSelect =
    "\r\n<script language=javaScript>document.onselectstart=new Function(\"return false\");"
    "document.ondragstart=new Function(\"return false\");</script>\r\n";
// Unlike the right-button block that it replaces, this one begins without a line end and stands at
// the head of the tail, not behind the body tag.
const std::string kContextMenu =
    "<script language=\"JavaScript\">document.oncontextmenu = new Function(\"return "
    "false\");</script>";
// Before printing, the first function hides the elements that are not hidden yet and marks them
// through their id. After printing, the second shows only the marked ones again, so what the page
// itself had hidden stays hidden.
const std::string kPrintHide =
    "\r\n<script language=JavaScript>\r\n<!--\r\n"
    "function qvmpdp1(){for(wi=0;wi<document.all.length;wi++){if(document.all[wi].style."
    "visibility!='hidden'){document.all[wi].style.visibility='hidden';document.all[wi].id='"
    "qvmpdpst'}}}function qvmpdp2(){for (wi=0;wi<document.all.length;wi++){if(document.all[wi]."
    "id=='qvmpdpst')document.all[wi].style.visibility=''}}"
    "window.onbeforeprint=qvmpdp1;window.onafterprint=qvmpdp2;"
    "\r\n//-->\r\n</script>";

// The 400 bytes that push the page out of sight. With emptyLinesText set they appear twice: behind
// the empty-lines comment at the top and as the very last thing in the tail.
std::string Lines200() {
    std::string lines;
    for (int i = 0; i < 200; ++i)
        lines += "\r\n";
    return lines;
}
// The text touches the comment's delimiters with no space between, so a text that starts with a
// closing bracket could end the comment at once. Callers therefore pass the text as the engine
// writes it, already broken where needed.
std::string Comment(const std::string& t) {
    return "\r\n<!--" + t + "-->\r\n";
}
// t2 lands twice in a string between apostrophes, so callers pass it already escaped for that: an
// apostrophe in the option text arrives here with a backslash before it.
std::string RightMouse(const std::string& t2) {
    return "\r\n  <script language=JavaScript>"
           "    function mp(e){"
           "if(document.all){if((event.button==2)||(event.button==3)){alert('" +
           t2 + "'); return false}}" + "if(document.layers){if(e.which==3){alert('" + t2 +
           "'); return false}}}" +
           "if (document.layers) {document.captureEvents(event.mousedown)}" +
           "document.onmousedown=mp;" + "  </script>\r\n";
}
// t is the address as its script string holds it, shown as the link's HTML in that string.
std::string Offline(const std::string& t, const std::string& shown) {
    // The script acts when the address does not start with "http", as for a page opened from disk,
    // where the first four letters are "file": it empties the body and 200 milliseconds later
    // writes the link and jumps to it. The link's HTML sits inside a script string in double
    // quotes, so `shown` needs HTML escaping first and string escaping on top, whereas `t` needs
    // only the latter.
    return "\r\n<script language=javascript>\r\nfunction ftf(){document.write(\"Please, jump to <a "
           "href=" +
           shown + ">" + shown + "</a>\");window.location = \"" + t +
           "\";}\r\nif(window.location.href.substring(0,4)!='http'){setTimeout(\"ftf()\", "
           "200);document.body.innerHTML='';}\r\n" +
           "\r\n</script>";
}
// For addresses such as "U" that need no HTML escaping, where the link text and the script string
// are the same characters.
std::string Offline(const std::string& t) {
    return Offline(t, t);
}
// The text enters from the right. With a width of 40, pos starts at -39: the loop adds 39 spaces
// and leaves i at 40, so substring(0, 1) shows one character at the end of a 40-character line.
// When pos reaches the text's length it starts over. Width and speed are taken as text because
// they go into the script unchanged, negative values included.
std::string StatusScrolling(const std::string& t, const std::string& w, const std::string& v) {
    return "\r\n<script language=JavaScript>\r\n<!--\r\n"
           "var scrolltext = \"" +
           t + "\";\r\nvar lenscrolltext = scrolltext.length;\r\nvar width = " + w +
           ";\r\nvar pos = 1-width;\r\nvar zqr_std = " + v +
           ";\r\nfunction zqr_sfu() {pos++;var scroller=\"\";if (pos==lenscrolltext) "
           "{pos=1-width;}if (pos<0) {for (var i=1; i<=Math.abs(pos); i++) "
           "{scroller=scroller+\" \";}scroller=scroller+scrolltext.substring(0,width-i+1);}"
           "else {scroller=scroller+scrolltext.substring(pos,width+pos);}window.status = "
           "scroller;setTimeout(\"zqr_sfu()\", zqr_std);}zqr_sfu();"
           "\r\n//-->\r\n</script>";
}
// Used when the speed is 0; the width then has no effect. The script sets the text again every 10
// milliseconds, so whatever else changes the status line is soon overwritten.
std::string StatusStatic(const std::string& t) {
    return "\r\n<script language=JavaScript>\r\n<!--\r\n"
           "var zqr_ststtext=\"" +
           t +
           "\";function zqr_ststfnc(){window.status=zqr_ststtext;tmp=setTimeout(\"zqr_ststfnc()\""
           ",10);}zqr_ststfnc();"
           "\r\n//-->\r\n</script>";
}

// The barest options a test can start from: one protection type and the default tag table. A test
// sets just what it is about, so its expected page has to name only those additions.
ProtectionOptions Options(CryptType type = CryptType::ctEmailLinks) {
    ProtectionOptions options;
    options.crType = type;
    options.tagPairs = DefaultTagPairTable();
    return options;
}

class ProtectTest : public testing::FolderTest {
protected:
    // Protects `page` with buffers of 1, 7 and 64K bytes and through each entry point, on files and
    // in memory; all must agree, leave no temporary file behind and leave the source as it was.
    std::string Protect(const std::string& page, const ProtectionOptions& options) {
        const std::string in = Path("page.htm");
        const std::string out = Path("out.htm");
        Put(in, page);
        // A buffer of one byte puts a refill inside each tag and pattern, and seven bytes shift
        // the seams to other places. The reference form takes no buffer size and serves as an
        // independent second opinion.
        std::vector<std::function<void()>> runs = {
            [&] { ProtectHtmlFile(in, out, options, 1); },
            [&] { ProtectHtmlFile(in, out, options, 7); },
            [&] { ProtectHtmlFile(in, out, options); },
            [&] { ProtectHtmlFileReference(in, out, options); },
        };
        // The one-byte run sets the result that the others are measured against. From the second
        // run on, out.htm already exists, so replacing an earlier output is covered as well.
        std::string first;
        for (std::size_t i = 0; i < runs.size(); ++i) {
            runs[i]();
            const std::string got = Get(out);
            if (i == 0) {
                first = got;
            } else {
                EXPECT_EQ(got, first) << "run " << i;
            }
            EXPECT_EQ(Names(), (std::vector<std::string>{"out.htm", "page.htm"}));
            EXPECT_EQ(Get(in), page);
        }
        // The same streams over the page's bytes in memory, as the fuzz target runs them.
        for (const std::size_t size : {std::size_t{1}, std::size_t{7}, kDefaultBufferSize}) {
            // Three sizes in two forms make six more outputs, so one call of Protect runs the
            // transformer ten times. Keep that in mind before adding calls inside nested loops.
            for (const auto form : {testing::Form::kFast, testing::Form::kReference}) {
                EXPECT_EQ(testing::ProtectInMemory(page, options, size, form, Path("")), first)
                    << "in memory, buffer " << size
                    << (form == testing::Form::kFast ? "" : ", reference");
            }
        }
        return first;
    }
};

// ---- the additions ----

const std::string kTitle = "<title>T</title></head><body>";
// Cut at the places where additions go: kTitle begins right behind the head tag and ends right
// behind the body tag. A test can thus insert the expected meta lines before kTitle and the
// expected body scripts after it.
const std::string kPage = "<html><head>" + kTitle + "Hi</body></html>\r\n";

// One row sets an option and names the text expected in each of four places: around the signature
// comment, behind the head tag, behind the body tag, and after the line end that follows the page.
struct AdditionCase {
    const char* name;
    std::function<void(ProtectionOptions&)> set;
    std::string top, head, body, tail;
};

TEST_F(ProtectTest, EachAdditionInItsPlace) {
    const std::vector<AdditionCase> cases = {
        {"none", [](ProtectionOptions&) {}, "", "", "", ""},
        {"empty lines", [](auto& o) { o.emptyLinesText = "E \"q\""; },
         Comment("E \"q\"") + Lines200(), "", "", Lines200()},
        {"empty lines, empty text", [](auto& o) { o.emptyLinesText = ""; },
         "\r\n<!---->\r\n" + Lines200(), "", "", Lines200()},
        {"copyright", [](auto& o) { o.copyText = "(c) \"Q\" 2026"; }, Comment("(c) \"Q\" 2026"), "",
         "", ""},
        {"no cache", [](auto& o) { o.disCache = true; }, "", kNoCache, "", ""},
        {"expires", [](auto& o) { o.expired = true; }, "", kExpires, "", ""},
        {"robots", [](auto& o) { o.disRobots = true; }, "", kRobots, "", ""},
        {"revisit", [](auto& o) { o.revisit = true; }, "", kRevisit, "", ""},
        {"image toolbar", [](auto& o) { o.ie6ImageToolbar = true; }, "", kImageToolbar, "", ""},
        {"right mouse", [](auto& o) { o.rMouseText = "Don't copy \\ \"me\"'"; }, "", "",
         RightMouse("Don\\'t copy \\\\ \"me\"\\'"), ""},
        {"right mouse, empty", [](auto& o) { o.rMouseText = ""; }, "", "", RightMouse(""), ""},
        {"no select", [](auto& o) { o.disSelect = true; }, "", "", kNoSelect, ""},
        {"offline", [](auto& o) { o.disOffUrl = "http://q.example/\"a\""; }, "", "", "",
         Offline("http://q.example/\\\"a\\\"", "http://q.example/&quot;a&quot;")},
        {"status scrolling",
         [](auto& o) { o.stBarText = "Hi \"you\"", o.stBarWidth = 40, o.stBarSpeed = 100; }, "", "",
         "", StatusScrolling("Hi \\\"you\\\"", "40", "100")},
        {"status negative",
         [](auto& o) { o.stBarText = "", o.stBarWidth = -5, o.stBarSpeed = -20; }, "", "", "",
         StatusScrolling("", "-5", "-20")},
        {"status static", [](auto& o) { o.stBarText = "x", o.stBarWidth = 33, o.stBarSpeed = 0; },
         "", "", "", StatusStatic("x")},
        {"print", [](auto& o) { o.disPrint = true; }, "", "", "", kPrintHide},
    };
    for (const AdditionCase& c : cases) {
        ProtectionOptions options = Options();
        c.set(options);
        const std::string top = c.name == std::string("empty lines") ||
                                        c.name == std::string("empty lines, empty text") ||
                                        c.name == std::string("copyright")
                                    ? c.top + kSignatureComment
                                    : kSignatureComment + c.top;
        // The line end after the page is written even when the tail is empty, as the first row
        // shows.
        EXPECT_EQ(Protect(kPage, options), top + "<html><head>" + c.head + kTitle + c.body +
                                               "Hi</body></html>\r\n" + "\r\n" + c.tail)
            << c.name;
    }
}

// Where the table above tests one option at a time, this pins how neighbours are ordered in each
// place. In the tail the offline script comes before the status bar, then the print block, and the
// empty lines close the output.
TEST_F(ProtectTest, AllAdditionsInTheirOrder) {
    ProtectionOptions options = Options();
    options.emptyLinesText = "E";
    options.copyText = "C";
    options.killFrames = true;
    options.disCache = options.expired = options.disRobots = options.revisit = true;
    options.ie6ImageToolbar = true;
    options.rMouseText = "R";
    options.disSelect = true;
    options.disOffUrl = "U";
    options.stBarText = "S";
    options.stBarWidth = 7;
    options.stBarSpeed = 9;
    options.disPrint = true;
    const std::string expected = Comment("E") + Lines200() + Comment("C") + kSignatureComment +
                                 kFrameBreaker + "<html><head>" + kNoCache + kExpires + kRobots +
                                 kRevisit + kImageToolbar + kTitle + RightMouse("R") + kNoSelect +
                                 "Hi</body></html>\r\n" + "\r\n" + Offline("U") +
                                 StatusScrolling("S", "7", "9") + kPrintHide + Lines200();
    EXPECT_EQ(Protect(kPage, options), expected);

    // "NO" moves the right-button block to the head of the tail.
    options.rMouseText = "NO";
    const std::string silent = Comment("E") + Lines200() + Comment("C") + kSignatureComment +
                               kFrameBreaker + "<html><head>" + kNoCache + kExpires + kRobots +
                               kRevisit + kImageToolbar + kTitle + kNoSelect +
                               "Hi</body></html>\r\n" + "\r\n" + kContextMenu + Offline("U") +
                               StatusScrolling("S", "7", "9") + kPrintHide + Lines200();
    EXPECT_EQ(Protect(kPage, options), silent);
}

// Each option text reads back in its place as the same characters: a quote, a backslash or a line
// end cannot end a script string, and "</script>", "<!--" or "-->" cannot end the script or the
// comment, or change where the browser ends them.
TEST_F(ProtectTest, OptionTextsReadBackAsTheirCharacters) {
    // One text with a trap for each place it is written to: both kinds of quote, a backslash, a
    // line end, a closing and an opening script tag, and both ends of a comment.
    const std::string text = "a'b\"c\\d\r\ne</script>f-->g<!--<script>h";
    // The browser looks for the end of a script before it runs any of it, so a backslash alone
    // would not hide a closing script tag. The opening bracket of the three dangerous sequences is
    // written as a hex escape, which the string turns back into the same character. The double
    // quote needs nothing here, since the string is held by apostrophes.
    const std::string inApostrophes = "a\\'b\"c\\\\d\\r\\ne\\x3C/script>f-->g\\x3C!--\\x3Cscript>h";
    const std::string inQuotes = "a'b\\\"c\\\\d\\r\\ne\\x3C/script>f-->g\\x3C!--\\x3Cscript>h";
    // Escaped for HTML first, so the double quote is already an entity and needs no backslash. The
    // backslash itself means nothing to HTML and is doubled afterwards for the script string.
    const std::string asLinkInQuotes =
        "a&#39;b&quot;c\\\\d&#13;&#10;e&lt;/script&gt;f--&gt;g&lt;!--&lt;script&gt;h";
    // Inside a comment only its early end matters: a space splits the closing dashes from the
    // bracket, and the quotes, the backslash and the script tags stay as they are.
    const std::string inComment = "a'b\"c\\d\r\ne</script>f-- >g<!--<script>h";
    ProtectionOptions options = Options();
    options.emptyLinesText = options.copyText = options.rMouseText = options.disOffUrl =
        options.stBarText = text;
    EXPECT_EQ(Protect(kPage, options),
              Comment(inComment) + Lines200() + Comment(inComment) + kSignatureComment +
                  "<html><head>" + kTitle + RightMouse(inApostrophes) + "Hi</body></html>\r\n" +
                  "\r\n" + Offline(inQuotes, asLinkInQuotes) + StatusStatic(inQuotes) + Lines200());
    // A speed other than 0 switches the same text from the static script to the scrolling one. The
    // rest of the page was compared above, so finding the block is enough.
    options.stBarSpeed = 10;
    options.stBarWidth = 20;
    EXPECT_NE(Protect(kPage, options).find(StatusScrolling(inQuotes, "20", "10")),
              std::string::npos);

    // What would end a comment early, and only that, is broken by a space.
    const struct {
        // A leading bracket, or a dash and a bracket, would close the comment right behind its
        // opening, so the space goes in front. Dashes followed by an exclamation mark and a
        // bracket also end a comment in HTML. Trailing dashes stay, because they merely run into
        // the dashes of the real end.
        std::string text, written;
    } comments[] = {{">x", " >x"},    {"->x", " ->x"},      {"a--!>b", "a-- !>b"},
                    {"a--", "a--"},   {"-", "-"},           {"a-->b--->c", "a-- >b--- >c"},
                    {"a--b", "a--b"}, {"<!-- x", "<!-- x"}, {"(c) 2026 <Q>", "(c) 2026 <Q>"}};
    for (const auto& c : comments) {
        ProtectionOptions o = Options();
        o.copyText = c.text;
        EXPECT_EQ(Protect(kPage, o), Comment(c.written) + kSignatureComment + kPage + "\r\n")
            << c.text;
    }
}

// Only the two capitals N and O at the start ask for the silent block.
TEST_F(ProtectTest, RightButtonNoRule) {
    // The match is on the first two characters and on case: "NOTE" and "NO!" are silent, whereas
    // "No" and a text with a leading space are shown as ordinary messages. None of the shown texts
    // needs escaping, so they go into RightMouse unchanged.
    const struct {
        std::string text;
        bool silent;
    } cases[] = {{"NO", true},  {"NOTE", true}, {"NO!", true}, {"No", false},
                 {"no", false}, {"N", false},   {"nO", false}, {" NO", false}};
    for (const auto& c : cases) {
        ProtectionOptions options = Options();
        options.rMouseText = c.text;
        const std::string expected = kSignatureComment + "<html><head>" + kTitle +
                                     (c.silent ? "" : RightMouse(c.text)) + "Hi</body></html>\r\n" +
                                     "\r\n" + (c.silent ? kContextMenu : "");
        EXPECT_EQ(Protect(kPage, options), expected) << c.text;
    }
}

// ---- the protection types, from page to page ----

TEST_F(ProtectTest, EmailLinksPage) {
    // Only the mail link becomes a script; the ordinary link beside it, the right-button block and
    // the signature stay plain.
    const std::string mail = "<a href=\"mailto:info@site.example\">Mail us</a>";
    const std::string page = "<html><head></head><body>\r\n<p>" + mail +
                             " <a href=\"/a.htm\">A</a></p>\r\n</body></html>\r\n";
    ProtectionOptions options = Options(CryptType::ctEmailLinks);
    options.sign = true;
    options.rMouseText = "R";
    EscapeModel model(false);
    const std::string script = model.Script(mail);
    EXPECT_EQ(Protect(page, options), kSignatureComment + "<html><head></head><body>" +
                                          RightMouse("R") + "\r\n<p>" + script +
                                          " <a href=\"/a.htm\">A</a></p>\r\n" + kSignatureHtml +
                                          "</body></html>\r\n" + "\r\n");
}

TEST_F(ProtectTest, AllLinksPage) {
    const std::string a = "<a href=\"/a.htm\">A</a>";
    // Capitals, unquoted attributes and two bytes above 127 in the link text. The last matter here
    // because skip128 is set, and the model is built with the matching flag.
    const std::string b = "<A HREF=/b.htm TARGET=_top>B \xc3\xa9</A>";
    const std::string page = "<body>" + a + ", " + b + "</body></html>";
    ProtectionOptions options = Options(CryptType::ctAllLinks);
    options.skip128 = true;
    EscapeModel model(true);
    // One model serves both links, so the calls are made in page order. As separate statements
    // their order is fixed; inside one expression joined by plus signs, C++ would leave it open.
    const std::string sa = model.Script(a);
    const std::string sb = model.Script(b);
    EXPECT_EQ(Protect(page, options),
              kSignatureComment + "<body>" + sa + ", " + sb + "</body></html>" + "\r\n");
}

TEST_F(ProtectTest, WholePage) {
    const std::string page = kPage;
    ProtectionOptions options = Options(CryptType::ctWholePage);
    options.sign = true;
    options.disCache = true;
    options.disSelect = true;
    options.disPrint = true;
    EscapeModel model(false);
    // The no-select block is encoded together with the body text, as one run of bytes. The meta
    // line lies before the body tag, and the signature and the print block lie after the script's
    // end, so those three stay plain.
    const std::string body = model.Bytes(kNoSelect + "Hi");
    const std::string got = Protect(page, options);
    EXPECT_EQ(got, kSignatureComment + "<html><head>" + kNoCache + kTitle + kOpen + body + kClose +
                       kSignatureHtml + "</body></html>\r\n" + "\r\n" + kPrintHide);
    // The sequence would mean that the string was joined from pieces; the whole-page script holds
    // a single unbroken string.
    EXPECT_EQ(got.find("'+'"), std::string::npos);
}

// With crHead the meta lines lie inside the encoded part.
TEST_F(ProtectTest, WholePageWithHead) {
    ProtectionOptions options = Options(CryptType::ctWholePage);
    options.crHead = true;
    options.disRobots = true;
    EscapeModel model(false);
    // Encoding begins right behind the html tag, so the head tag is the first thing in the script.
    const std::string body = model.Bytes("<head>" + kRobots + kTitle + "Hi");
    EXPECT_EQ(Protect(kPage, options),
              kSignatureComment + "<html>" + kOpen + body + kClose + "</body></html>\r\n" + "\r\n");

    // Without an html tag the search for the place to start runs through to the end of the page.
    // The page comes out plain, though with its meta line, and the script opened after it is
    // closed at once with nothing inside.
    const std::string noHtml = "<head></head><body>Hi</body>\r\n";
    EXPECT_EQ(Protect(noHtml, options), kSignatureComment + "<head>" + kRobots +
                                            "</head><body>Hi</body>\r\n" + kOpen + kClose + "\r\n");
}

// ---- where the additions go on unusual pages ----

TEST_F(ProtectTest, PageWithoutHead) {
    ProtectionOptions options = Options();
    options.disCache = true;
    options.disSelect = true;
    const std::string page = "<body>x</body>";
    // The head search runs to the end, so the meta lines and then the body scripts follow it.
    EXPECT_EQ(Protect(page, options), kSignatureComment + page + kNoCache + kNoSelect + "\r\n");
}

// The head is found, so the cache line goes in as usual. The search for the body tag reaches the
// end of the page, and what belongs behind that tag, the right-button block and an empty script,
// therefore follows the closing html tag.
TEST_F(ProtectTest, PageWithoutBody) {
    ProtectionOptions options = Options(CryptType::ctWholePage);
    options.disCache = true;
    options.rMouseText = "R";
    const std::string page = "<html><head></head><p>x</p></html>";
    EXPECT_EQ(Protect(page, options), kSignatureComment + "<html><head>" + kNoCache +
                                          "</head><p>x</p></html>" + RightMouse("R") + kOpen +
                                          kClose + "\r\n");
}

TEST_F(ProtectTest, BodyTagInsideAScriptIsPassedOver) {
    // The first body tag in the text is part of a script string. An addition placed there would
    // land in the middle of that string and break the script.
    const std::string start =
        "<html><head><script>document.write('<body>');</script></head><body class=b>";
    ProtectionOptions options = Options();
    options.disSelect = true;
    options.killFrames = true;  // a script before the page does not confuse the search either
    EXPECT_EQ(Protect(start + "x</body>", options),
              kSignatureComment + kFrameBreaker + start + kNoSelect + "x</body>" + "\r\n");
}

// Tags are recognised in capitals, and additions go behind the closing bracket of the tag, past
// its attributes.
TEST_F(ProtectTest, CapitalsAndAttributes) {
    const std::string page =
        "<HTML><HEAD profile=x><TITLE>T</TITLE></HEAD><BODY bgcolor=\"white\">x</BODY></HTML>";
    ProtectionOptions options = Options(CryptType::ctWholePage);
    options.sign = true;
    options.revisit = true;
    options.disSelect = true;
    EscapeModel model(false);
    const std::string body = model.Bytes(kNoSelect + "x");
    EXPECT_EQ(Protect(page, options), kSignatureComment + "<HTML><HEAD profile=x>" + kRevisit +
                                          "<TITLE>T</TITLE></HEAD><BODY bgcolor=\"white\">" +
                                          kOpen + body + kClose + kSignatureHtml +
                                          "</BODY></HTML>" + "\r\n");
}

// Even with no input the fixed additions are written, and the whole-page type still writes its
// opened and closed script.
TEST_F(ProtectTest, EmptyFile) {
    EXPECT_EQ(Protect("", Options(CryptType::ctEmailLinks)), kSignatureComment + "\r\n");
    EXPECT_EQ(Protect("", Options(CryptType::ctAllLinks)), kSignatureComment + "\r\n");
    EXPECT_EQ(Protect("", Options(CryptType::ctWholePage)),
              kSignatureComment + kOpen + kClose + "\r\n");
}

TEST_F(ProtectTest, MarkerNearTheTop) {
    EXPECT_EQ(kProtectedMarker, "<!-- Powered by Quorvane Veilmark Pro");
    EXPECT_EQ(kProtectedMarker.size(), 37u);
    ProtectionOptions options = Options();
    options.emptyLinesText = std::string(100, 'e');
    options.copyText = std::string(100, 'c');
    // Read in text mode, each CR LF counts as one character.
    std::string text = Protect(kPage, options);
    // In the file itself the carriage returns count too, and they would push the marker to 624,
    // beyond the limit.
    std::erase(text, '\r');
    EXPECT_LT(text.find(kProtectedMarker), 512u - kProtectedMarker.size());
}

// The clock decides which escapes are chosen. One second later the bytes differ, yet both outputs
// decode to the same page.
TEST_F(ProtectTest, SameSecondSameBytes) {
    const ProtectionOptions options = Options(CryptType::ctWholePage);
    const std::string first = Protect(kPage, options);
    EXPECT_EQ(Protect(kPage, options), first);
    SetClock([] { return testing::kFixedClock + 1; });
    const std::string later = Protect(kPage, options);
    EXPECT_NE(later, first);
    EXPECT_EQ(DecodeScripts(later), DecodeScripts(first));
}

// ---- the byte-order mark stays first ----

TEST_F(ProtectTest, ByteOrderMarkStaysFirst) {
    // A browser recognises the mark only as the first bytes of a file, so the added comments have
    // to go behind it.
    const std::string bom = "\xEF\xBB\xBF";
    ProtectionOptions options = Options(CryptType::ctWholePage);
    options.emptyLinesText = "E";
    options.copyText = "C";
    options.killFrames = true;
    EscapeModel model(false);
    const std::string body = model.Bytes("Hi");
    EXPECT_EQ(Protect(bom + kPage, options), bom + Comment("E") + Lines200() + Comment("C") +
                                                 kSignatureComment + kFrameBreaker +
                                                 "<html><head>" + kTitle + kOpen + body + kClose +
                                                 "</body></html>\r\n" + "\r\n" + Lines200());

    // Only the whole mark moves; a page of the mark alone keeps it too.
    EXPECT_EQ(Protect(bom, Options()), bom + kSignatureComment + "\r\n");
    // The hex escape ends at the letter x, which is no hex digit, so these are two bytes of the
    // mark and an ordinary letter.
    EXPECT_EQ(Protect("\xEF\xBBx", Options()), kSignatureComment + "\xEF\xBBx" + "\r\n");
    EXPECT_EQ(Protect("\xEF", Options()), kSignatureComment + "\xEF" + "\r\n");
}

// ---- the round trip: the browser's view of every script gives back what pass 1 wrote ----

TEST_F(ProtectTest, ScriptsUnescapeToTheFirstPass) {
    // Pieces that are awkward inside an escaped script string: quotes, percent signs with and
    // without digits, a backslash, a NUL, bytes above 127 including one that is not valid UTF-8,
    // and a link inside a script string.
    const std::vector<std::string> tokens = {"<p>",
                                             "</p>",
                                             "Text and more text ",
                                             "\r\n",
                                             "\t",
                                             "'",
                                             "@",
                                             "%",
                                             "%41",
                                             "\\",
                                             "\"",
                                             std::string(1, '\0'),
                                             "\xc3\xa9",
                                             "\xe2\x82\xac",
                                             "\xff",
                                             "&amp;",
                                             "<b>bold</b>",
                                             "<a href='mailto:x@y.example'>mail</a>",
                                             "<A HREF=\"/p.htm\">page</A>",
                                             "<a href=/q.htm title='t'>q \xc3\xa9</a>",
                                             "<script>var a='<a href=x>';</script>",
                                             "<!-- c -->",
                                             "<table><tr><td>cell</td></tr></table>"};
    // The fixed seed gives the same pages on each run. The standard lays down the numbers of this
    // generator but not those of its distributions, so taking the remainder keeps the pages equal
    // across libraries too.
    std::mt19937 pick(12345);
    for (int round = 0; round < 30; ++round) {
        std::string body;
        const int count = 1 + static_cast<int>(pick() % 60);
        for (int i = 0; i < count; ++i)
            body += tokens[pick() % tokens.size()];
        // Rounds 0, 3, 6 and so on leave out the closing tags, so that the encoding also has to
        // end at the end of the file.
        const bool closing = round % 3 != 0;
        const std::string page = "<html><head><title>t</title></head><body>" + body +
                                 (closing ? "</body></html>\r\n" : "");
        for (CryptType type :
             {CryptType::ctEmailLinks, CryptType::ctAllLinks, CryptType::ctWholePage}) {
            for (bool skip128 : {false, true}) {
                // A new second for each round makes the escapes vary along with the text.
                SetClock([round] { return testing::kFixedClock + round; });
                ProtectionOptions options = Options(type);
                options.skip128 = skip128;
                options.disSelect = true;
                const std::string got = Protect(page, options);
                // Decoding removes the script wrappers, so one expected text holds for all three
                // types and both skip128 settings.
                const std::string firstPass =
                    kSignatureComment + "<html><head><title>t</title></head><body>" + kNoSelect +
                    body + (closing ? "</body></html>\r\n" : "");
                EXPECT_EQ(DecodeScripts(got), firstPass + "\r\n")
                    << "round " << round << " type " << int(type) << " skip128 " << skip128;
                if (type == CryptType::ctWholePage) {
                    EXPECT_EQ(got.find("'+'"), std::string::npos);
                }
            }
        }
    }
}

// ---- pages that old browsers, style sheets and code pages shape ----

// The page outside its scripts: what a reader of the source sees without running them.
std::string PlainParts(const std::string& page) {
    // Walks from script to script and keeps what lies between them. A script that has no end hides
    // everything behind it, as it would in a browser, so that part is left out.
    std::string plain;
    std::size_t at = 0;
    for (;;) {
        const std::size_t open = page.find(kOpen, at);
        if (open == std::string::npos) {
            return plain + page.substr(at);
        }
        plain += page.substr(at, open - at);
        const std::size_t close = page.find(kClose, open);
        if (close == std::string::npos) {
            return plain;
        }
        at = close + kClose.size();
    }
}

// The tags to skip that the option presets write.
TagPairTable PresetTagPairs() {
    // Rows 0 and 1 keep their defaults, the closing body tag and the link; the presets fill rows 2
    // to 6.
    TagPairTable table = DefaultTagPairTable();
    table[2].Set("<!--", "-->");
    table[3].Set("<h1", "</h1>");
    table[4].Set("<h2", "</h2>");
    table[5].Set("<b>", "</b>");
    table[6].Set("<strong>", "</strong>");
    return table;
}

// Two html tags, of which only the second is live. The first lies inside a comment; the comment
// before the second is closed by the short empty comment right in front of the tag. The text ends
// with the live tag, so the whole-page script with the head is expected directly behind it.
const std::string kConditionalHtml =
    "<!DOCTYPE html>\r\n"
    "<!--[if lt IE 7]><html class=\"ie6\" lang=\"en\"><![endif]-->\r\n"
    "<!--[if gt IE 8]><!--><html class=\"modern\" lang=\"en\">";
// The same arrangement for the body tag. It ends with the live one, which is where encoding
// without the head begins.
const std::string kConditionalBody =
    "<!--<![endif]-->\r\n<head><title>Old browsers</title></head>\r\n"
    "<!--[if IE]><body class=\"ie\"><![endif]-->\r\n"
    "<!--[if !IE]><!--><body class=\"modern\">";
// The html tag inside the script string comes first in the text, but the page's own is the one at
// the end.
const std::string kScriptHtml =
    "<!DOCTYPE html>\r\n<script>var frame = \"<html><body>framed</body></html>\";</script>\r\n"
    "<html lang=\"en\">";
// The style sheet's text is wrapped in comment marks, so a tag to skip that starts like a comment
// also matches inside it. It ends with the body tag.
const std::string kStyledHead =
    "<head><meta charset=\"utf-8\"><title>Styles</title>\r\n"
    "<style type=\"text/css\"><!--\r\nbody { font-family: serif }\r\n--></style></head>\r\n<body>";
// One mail link and one ordinary link: "desk@" tells whether the first was hidden, "more.html"
// whether the second was left readable.
const std::string kLinks =
    "<p>Write to <a href=\"mailto:desk@site.example\">the desk</a> or see "
    "<a href=\"more.html\">more</a>.</p>\r\n";

struct Fixture {
    const char* name;
    std::string page;
};

// FixturePagesEncodeFromTheirOwnTags picks the first six pages by index, so new ones belong at the
// end. The strings used here have to be defined above: objects of one source file are built in the
// order of their definitions, and a later one would not exist yet.
const Fixture kFixtures[] = {
    {"conditional comments", kConditionalHtml + kConditionalBody +
                                 "<!--<![endif]-->\r\n<h1>Hello</h1>\r\n" + kLinks +
                                 "</body>\r\n</html>\r\n"},
    {"html in a script string",
     kScriptHtml + "<head><title>T</title></head>\r\n<body>\r\n" + kLinks +
         "<script>document.write(frame.length);</script>\r\n</body>\r\n</html>\r\n"},
    {"no html tag", "<head><title>T</title></head>\r\n<body>\r\n" + kLinks + "</body>\r\n"},
    {"comment in a style sheet", "<html lang=\"en\">" + kStyledHead +
                                     "\r\n<style>\r\n<!-- p { color: red } -->\r\n</style>\r\n" +
                                     "<!-- the page's own comment -->\r\n<h2>Styles</h2>\r\n" +
                                     kLinks + "</body>\r\n</html>\r\n"},
    {"style sheet written by a script",
     "<html>" + kStyledHead +
         "\r\n<script>document.write('<style>.w { color: green }<\\/style>');</script>\r\n" +
         kLinks + "</body>\r\n</html>\r\n"},
    {"charset declared in the head",
     "<!DOCTYPE html>\r\n<html lang=\"en\">\r\n<head>\r\n"
     "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\r\n"
     "<title>Caf\xc3\xa9</title>\r\n</head>\r\n<body>\r\n<p>Caf\xc3\xa9 \xe2\x80\x94 "
     "it\xe2\x80\x99s "
     "open.</p>\r\n" +
         kLinks + "</body>\r\n</html>\r\n"},
    {"script named in a style sheet",
     "<html>" + kStyledHead + "\r\n<style>/* <script> */</style><script>var x;</script>\r\n" +
         kLinks + "</body>\r\n</html>\r\n"},
    {"script after a style sheet", "<html>" + kStyledHead +
                                       "\r\n<style>p{}</style><script>x</script>\r\n" + kLinks +
                                       "</body>\r\n</html>\r\n"},
    {"style sheet named in a comment", "<html>" + kStyledHead + "\r\n<!-- <style> --><p>t</p>\r\n" +
                                           kLinks + "</body>\r\n</html>\r\n"},
};

// Each page, in every type, with and without the head, with the presets' tags to skip, with one
// long one (a window of 16 bytes) and with none: the browser's view of the scripts gives back what
// pass 1 wrote, the e-mail link never stands in the clear, and the whole-page script closes before
// the closing body tag.
TEST_F(ProtectTest, FixturePagesUnescapeToTheFirstPass) {
    // Counts through the 162 combinations of nine pages, three types, two head settings and three
    // tag tables, so that each runs at a second of its own.
    int round = 0;
    for (const Fixture& f : kFixtures) {
        for (CryptType type :
             {CryptType::ctEmailLinks, CryptType::ctAllLinks, CryptType::ctWholePage}) {
            for (const bool crHead : {false, true}) {
                for (const int rows : {0, 1, 2}) {
                    SetClock([round] { return testing::kFixedClock + round; });
                    ++round;
                    ProtectionOptions options = Options(type);
                    options.crHead = crHead;
                    options.skip128 = true;
                    if (rows == 1) {
                        options.tagPairs = PresetTagPairs();
                    } else if (rows == 2) {
                        // The opening tag is 16 characters long, which widens the window that the
                        // pass looks through.
                        options.tagPairs[2].Set("<blockquote cite", "</blockquote>");
                    }
                    const std::string got = Protect(f.page, options);
                    // Built as a function because the message operands of a check are evaluated
                    // only when it fails.
                    const auto where = [&] {
                        return std::string(f.name) + ", type " + std::to_string(int(type)) +
                               ", head " + std::to_string(crHead) + ", rows " +
                               std::to_string(rows);
                    };
                    // No additions are switched on, so decoding has to give back the page itself
                    // between the signature comment and the final line end.
                    EXPECT_EQ(DecodeScripts(got), kSignatureComment + f.page + "\r\n") << where();
                    // With the head encoded, a page without an html tag is copied as it is.
                    if (crHead && f.page.find("<html") == std::string::npos) {
                        continue;
                    }
                    EXPECT_EQ(PlainParts(got).find("desk@"), std::string::npos) << where();
                    // The closing body tag is seen where the window can fill behind it.
                    const std::size_t window = rows == 2 ? 16 : 9;
                    // The page without an html tag ends with its closing body tag and a line end,
                    // 7 + 2 = 9 characters: enough for a window of 9, too few for one of 16. The
                    // others have 18 characters from that tag on and are checked with both.
                    if (type == CryptType::ctWholePage &&
                        f.page.size() - f.page.rfind("</body") >= window) {
                        EXPECT_NE(got.find(kClose + "</body>\r\n"), std::string::npos) << where();
                    }
                    // Every script that the pass opens, it closes.
                    std::size_t opens = 0;
                    std::size_t closes = 0;
                    // Moving one character past each hit lets the search go on to the next.
                    for (std::size_t at = 0; (at = got.find(kOpen, at)) != std::string::npos;
                         ++at) {
                        ++opens;
                    }
                    for (std::size_t at = 0; (at = got.find(kClose, at)) != std::string::npos;
                         ++at) {
                        ++closes;
                    }
                    EXPECT_EQ(opens, closes) << f.name;
                }
            }
        }
    }
}

// Where the whole-page script begins, and what stays plain.
TEST_F(ProtectTest, FixturePagesEncodeFromTheirOwnTags) {
    ProtectionOptions page = Options(CryptType::ctWholePage);
    ProtectionOptions head = page;
    head.crHead = true;
    {
        // The body tag for old browsers lies in a comment; the encoding starts after the other.
        const std::string got = Protect(kFixtures[0].page, page);
        // Searching backwards from position 0 can match only at the start, so a result of 0 means
        // that the output begins with this text.
        EXPECT_EQ(got.rfind(kSignatureComment + kConditionalHtml + kConditionalBody + kOpen, 0),
                  0u);
        // So does the html tag for old browsers.
        const std::string withHead = Protect(kFixtures[0].page, head);
        EXPECT_EQ(withHead.rfind(kSignatureComment + kConditionalHtml + kOpen, 0), 0u);
    }
    {
        // The "<html>" of the script's string is not the page's.
        const std::string got = Protect(kFixtures[1].page, head);
        EXPECT_EQ(got.rfind(kSignatureComment + kScriptHtml + kOpen, 0), 0u);
    }
    // Without an html tag nothing is encoded with the head.
    EXPECT_EQ(Protect(kFixtures[2].page, head),
              kSignatureComment + kFixtures[2].page + kOpen + kClose + "\r\n");
    {
        // With "<!--" as a tag to skip, the comments in style sheets are encoded with them; the
        // page's own comment stays plain.
        ProtectionOptions presets = head;
        presets.tagPairs = PresetTagPairs();
        const std::string plain = PlainParts(Protect(kFixtures[3].page, presets));
        // In this page "color" occurs only in the body's style sheet and "font-family" only in the
        // head's, so the two checks show which sheet was left readable.
        EXPECT_EQ(plain.find("color"), std::string::npos) << plain;
        EXPECT_EQ(plain.find("font-family"), std::string::npos) << plain;
        EXPECT_NE(plain.find("<!-- the page's own comment -->"), std::string::npos) << plain;
        // The heading stays plain because the presets list h2 among the tags to skip.
        EXPECT_NE(plain.find("<h2>Styles</h2>"), std::string::npos) << plain;
    }
    {
        // A style sheet written by a script does not hide the links after it.
        ProtectionOptions links = Options(CryptType::ctEmailLinks);
        const std::string plain = PlainParts(Protect(kFixtures[4].page, links));
        EXPECT_EQ(plain.find("mailto:"), std::string::npos) << plain;
        EXPECT_NE(plain.find("more.html"), std::string::npos) << plain;
    }
    {
        // The charset declaration stays plain where it stands, all else of the head is encoded.
        const std::string plain = PlainParts(Protect(kFixtures[5].page, head));
        // The declaration stands between two scripts: one ends before it and another opens after
        // it, and PlainParts joins what is left of the page. The browser can thus read the charset
        // before it runs any of the encoded text.
        EXPECT_EQ(plain, kSignatureComment + "<!DOCTYPE html>\r\n<html lang=\"en\">" +
                             "<meta http-equiv=\"Content-Type\" content=\"text/html; "
                             "charset=utf-8\"></body>\r\n</html>\r\n\r\n");
    }
}

// ---- output in place of the input ----

TEST_F(ProtectTest, OutputMayNameTheInput) {
    const std::string in = Path("page.htm");
    Put(in, kPage);
    ::chmod(in.c_str(), 0640);
    ProtectionOptions options = Options(CryptType::ctWholePage);
    // The source has to stay readable until its last byte has been read, so opening the same name
    // for writing at the start would cut the page off. The small buffer makes reading and writing
    // alternate many times.
    ProtectHtmlFile(in, in, options, 7);
    const std::string once = Get(in);
    EscapeModel model(false);
    const std::string body = model.Bytes("Hi");
    EXPECT_EQ(once, kSignatureComment + "<html><head>" + kTitle + kOpen + body + kClose +
                        "</body></html>\r\n" + "\r\n");
    struct stat st {};
    ASSERT_EQ(::stat(in.c_str(), &st), 0);
    // The protected page takes the place of the old one and has to carry its permissions, not
    // those of a newly created file.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(Names(), std::vector<std::string>{"page.htm"});
}

// ---- failures: nothing cut, nothing lost, no temporary file left ----

TEST_F(ProtectTest, FullDiskNeverGivesACutPage) {
    const std::string in = Path("page.htm");
    const std::string out = Path("out.htm");
    std::string page = kPage;
    for (int i = 0; i < 50; ++i)
        page += "<p>line " + std::to_string(i) + " <a href='mailto:a@b'>m</a></p>\r\n";
    Put(in, page);
    ProtectionOptions options = Options(CryptType::ctAllLinks);
    options.emptyLinesText = "E";
    ProtectHtmlFile(in, out, options);
    const std::string good = Get(out);
    // The largest budgets leave room for the output, the page itself and the additions, of which
    // the two runs of empty lines alone take 800 bytes. The loop thus goes from a disk with no
    // room at all to one with enough.
    const std::uint64_t total = good.size() + page.size() + 1000;

    for (const bool inPlace : {false, true}) {
        const std::string target = inPlace ? in : out;
        int failures = 0;
        // Steps of 97 bytes against a buffer of 64 move the point of failure by 33 each time, so
        // it falls on different places within the buffer.
        for (std::uint64_t budget = 0; budget < total; budget += 97) {
            // Both files are put back for each budget, since a run that succeeds replaces the
            // target.
            Put(in, page);
            Put(out, "old page");
            ::chmod(target.c_str(), 0604);
            InjectWriteFailureAfter(budget);
            try {
                ProtectHtmlFile(in, target, options, 64);
                // The injected limit is lifted on both ways out, after success and after an error,
                // before the results are looked at. A run within its budget has to give the
                // complete page.
                InjectWriteFailureAfter(std::nullopt);
                EXPECT_EQ(Get(target), good) << budget;
                continue;
            } catch (const EngineError& e) {
                InjectWriteFailureAfter(std::nullopt);
                ++failures;
                const std::string message = e.what();
                EXPECT_NE(message.find("No space left on device"), std::string::npos) << message;
                // Space can run out in the output or in the temporary file between the passes. The
                // message has to name the one concerned, the latter by its folder, as it has no
                // name.
                EXPECT_TRUE(message.find(target) != std::string::npos ||
                            message.find("the temporary file in " + dir_.string() + "/") !=
                                std::string::npos)
                    << message;
            }
            EXPECT_EQ(Get(in), page) << budget;
            EXPECT_EQ(Get(out), inPlace ? std::string("old page") : "old page") << budget;
            EXPECT_EQ(Names(), (std::vector<std::string>{"out.htm", "page.htm"})) << budget;
            struct stat st {};
            ASSERT_EQ(::stat(target.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0604u);
        }
        // Guards the test itself: if the injected limit had no effect, each run would succeed and
        // the checks after the catch would not be reached.
        EXPECT_GT(failures, 10);
    }
}

TEST_F(ProtectTest, MissingInput) {
    try {
        ProtectHtmlFile(Path("missing.htm"), Path("out.htm"), Options());
        // FAIL records the failure and returns from the test, so the handler below sees only
        // errors of the engine.
        FAIL() << "no error";
    } catch (const EngineError& e) {
        EXPECT_NE(std::string(e.what()).find(Path("missing.htm")), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("No such file"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(Names().empty());
}

// A read that fails is an error, never the end of the page.
TEST_F(ProtectTest, FailedReadIsAnError) {
    try {
        // On Linux this is a regular file that opens normally, but reading at its start fails
        // because nothing is mapped at address 0. It gives a genuine read error without a faulty
        // disk.
        ProtectHtmlFile("/proc/self/mem", Path("out.htm"), Options());
        FAIL() << "no error";
    } catch (const EngineError& e) {
        EXPECT_NE(std::string(e.what()).find("Unable to read /proc/self/mem"), std::string::npos)
            << e.what();
    }
    EXPECT_TRUE(Names().empty());
}

TEST_F(ProtectTest, InputThatIsAFolder) {
    fs::create_directory(Path("dir.htm"));
    // Whatever the reason given, a folder has to be refused, and no output may be started for it.
    EXPECT_THROW(ProtectHtmlFile(Path("dir.htm"), Path("out.htm"), Options()), EngineError);
    EXPECT_EQ(Names(), std::vector<std::string>{"dir.htm"});
}

TEST_F(ProtectTest, MissingOutputFolder) {
    Put(Path("page.htm"), kPage);
    const std::string out = Path("no/such/out.htm");
    try {
        ProtectHtmlFile(Path("page.htm"), out, Options());
        FAIL() << "no error";
    } catch (const EngineError& e) {
        // The error names the output as the caller gave it. The input was readable, so a message
        // about the page would send the user to the wrong place.
        EXPECT_NE(std::string(e.what()).find(out), std::string::npos) << e.what();
    }
    EXPECT_EQ(Names(), std::vector<std::string>{"page.htm"});
    EXPECT_EQ(Get(Path("page.htm")), kPage);
}

TEST_F(ProtectTest, ReadOnlyFolders) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "permissions do not stop root";
    }
    fs::create_directory(Path("ro"));
    Put(Path("ro/page.htm"), kPage);
    // Leaves the right to list and enter the folder but takes away the right to create files in
    // it.
    fs::permissions(Path("ro"), fs::perms::owner_read | fs::perms::owner_exec);
    // Nothing is written beside the input: a page in a folder the user may only read is
    // protected into another one, by either form.
    ProtectHtmlFile(Path("ro/page.htm"), Path("out.htm"), Options());
    EXPECT_EQ(Get(Path("out.htm")), kSignatureComment + kPage + "\r\n");
    ProtectHtmlFileReference(Path("ro/page.htm"), Path("ref.htm"), Options());
    EXPECT_EQ(Get(Path("ref.htm")), Get(Path("out.htm")));
    fs::remove(Path("out.htm"));
    fs::remove(Path("ref.htm"));
    // No room for the output.
    Put(Path("page.htm"), kPage);
    try {
        // The old page in that folder could itself be written to, but a new file cannot be created
        // beside it. The engine has to report that and leave the old page whole, not fall back on
        // overwriting it.
        ProtectHtmlFile(Path("page.htm"), Path("ro/page.htm"), Options());
        FAIL() << "no error";
    } catch (const EngineError& e) {
        EXPECT_NE(std::string(e.what()).find(Path("ro/page.htm")), std::string::npos) << e.what();
    }
    // Write permission comes back so that the folder can be emptied again after the test.
    fs::permissions(Path("ro"), fs::perms::owner_all);
    EXPECT_EQ(Get(Path("ro/page.htm")), kPage);
    EXPECT_EQ(Names(), (std::vector<std::string>{"page.htm", "ro"}));
}

// ---- the temporary file ----

// The temporary file has no name: a file that bears the old fixed name of one is an ordinary file,
// neither replaced nor removed nor written through, and may itself be a page or an output.
TEST_F(ProtectTest, OldTemporaryNameIsAnOrdinaryFile) {
    Put(Path("~wl(xkr).tmp"), "left over from an earlier run");
    const std::string expected = kSignatureComment + kPage + "\r\n";
    Put(Path("page.htm"), kPage);
    ProtectHtmlFile(Path("page.htm"), Path("out.htm"), Options());
    EXPECT_EQ(Get(Path("out.htm")), expected);
    EXPECT_EQ(Get(Path("~wl(xkr).tmp")), "left over from an earlier run");

    fs::remove(Path("~wl(xkr).tmp"));
    Put(Path("other.htm"), "keep me");
    // Anything written to the old name would now follow the link into other.htm, so that file's
    // content shows whether the name was touched.
    fs::create_symlink(Path("other.htm"), Path("~wl(xkr).tmp"));
    ProtectHtmlFile(Path("page.htm"), Path("out.htm"), Options());
    EXPECT_EQ(Get(Path("other.htm")), "keep me");
    EXPECT_EQ(Get(Path("out.htm")), expected);
    // This removes the link and not the file it points to, which is why other.htm is still in the
    // final list.
    fs::remove(Path("~wl(xkr).tmp"));

    // The name then serves as an input and afterwards as an output, and both times behaves like
    // any other.
    Put(Path("~wl(xkr).tmp"), kPage);
    ProtectHtmlFile(Path("~wl(xkr).tmp"), Path("out.htm"), Options());
    EXPECT_EQ(Get(Path("out.htm")), expected);
    EXPECT_EQ(Get(Path("~wl(xkr).tmp")), kPage);
    ProtectHtmlFile(Path("page.htm"), Path("~wl(xkr).tmp"), Options());
    EXPECT_EQ(Get(Path("~wl(xkr).tmp")), expected);
    EXPECT_EQ(Names(),
              (std::vector<std::string>{"other.htm", "out.htm", "page.htm", "~wl(xkr).tmp"}));
}

// ---- the copy step of both passes ----

class CopyThroughPatternTest : public testing::FolderTest {
protected:
    // Together the first two fields must give the input again: what was copied, and what the
    // reader still holds afterwards. This shows that the copy takes nothing from behind the
    // pattern.
    struct Result {
        std::string copied;
        std::string rest;
        bool insideScript;
    };
    Result Copy(const std::string& input, std::string_view pattern, bool insideScript = false) {
        Put(Path("in"), input);
        // Buffers of three and two bytes are shorter than the tag patterns, so a match always lies
        // across refills.
        ByteReader in(Path("in"), 3);
        std::string copied;
        {
            ByteWriter out(Path("out"), 2);
            CopyThroughPattern(pattern, in, out, insideScript);
            // The writer has to be closed before the file is read, or bytes still in its buffer
            // would be missing.
            out.Close();
            copied = Get(Path("out"));
        }
        std::string rest;
        // Get returns an int that is negative only at the end, so a NUL or a byte of 255 in the
        // rest is not taken for the end.
        for (int c; (c = in.Get()) >= 0;)
            rest.push_back(static_cast<char>(c));
        return {copied, rest, insideScript};
    }
};

TEST_F(CopyThroughPatternTest, Cases) {
    // The flag carries over between calls: the first body tag is found within a script and leaves
    // it true, and the next row starts with true and gets past the script's end. With a
    // six-character pattern the last window of "ab<scri" holds "b<scri", whose oldest five bytes
    // are no script tag, so the flag stays false; a five-character pattern sees it. An empty
    // pattern copies nothing. The NUL row gives its length, since the literal would otherwise stop
    // at the NUL.
    const struct {
        std::string input;
        std::string pattern;
        bool before;
        std::string copied;
        bool after;
    } cases[] = {
        {"ab<HeAd x>cd", "<head", false, "ab<HeAd", false},
        {"ab<head", "<head", false, "ab<head", false},
        {"no tag here", "<head", false, "no tag here", false},
        {"", ">", true, "", true},
        {"x>y>", ">", false, "x>", false},
        {"<script>w('<body>')</script><body>", "<body", false, "<script>w('<body", true},
        {"</script><body>", "<body", true, "</script><body", false},
        {"</SCRIPT><body>", "<body", true, "</SCRIPT><body", false},
        // A longer pattern looks at the oldest five bytes of its window.
        {"<scri123456</~N0>", "</~N0>", false, "<scri123456</~N0>", true},
        {"ab<scri", "<body", false, "ab<scri", true},
        {"ab<scri", "</~N0>", false, "ab<scri", false},
        {std::string("a\0b</i>c", 8), "</i>", false, std::string("a\0b</i>", 7), false},
        {"anything", "", false, "", false},
    };
    for (const auto& c : cases) {
        const Result r = Copy(c.input, c.pattern, c.before);
        EXPECT_EQ(r.copied, c.copied) << c.input;
        EXPECT_EQ(r.copied + r.rest, c.input) << c.input;
        EXPECT_EQ(r.insideScript, c.after) << c.input;
    }
}

// The copy that knows comments: a tag in a comment ends the copy as any other, and the flags
// tell the caller to look further.
TEST_F(CopyThroughPatternTest, CommentsAndScripts) {
    // Script and comment exclude each other: a comment's opening inside a script is plain text,
    // and a script tag inside a comment opens nothing. The dashes of an opening may also serve for
    // its end, as in the shortest comment. Neither a single dash with a bracket nor two dashes
    // without one closes a comment.
    const struct {
        std::string input;
        bool scriptBefore, commentBefore;
        std::string copied;
        bool script, comment;
    } cases[] = {
        {"<!--[if IE]><body class=ie>", false, false, "<!--[if IE]><body", false, true},
        {"<![endif]--><body>", false, true, "<![endif]--><body", false, false},
        {"<!--[if !IE]><!--><body>", false, false, "<!--[if !IE]><!--><body", false, false},
        {"<!--><body>", false, false, "<!--><body", false, false},
        {"<!-- <script> --><body>", false, false, "<!-- <script> --><body", false, false},
        {"<!-- </script> <body>", true, false, "<!-- </script> <body", false, false},
        {"x = '<!--'; <body>", true, false, "x = '<!--'; <body", true, false},
        {"<script>a<!--b--></script><body>", false, false, "<script>a<!--b--></script><body", false,
         false},
        {"<!-- no end <body", false, false, "<!-- no end <body", false, true},
        {"a->b--<body", false, true, "a->b--<body", false, true},
    };
    for (const auto& c : cases) {
        Put(Path("in"), c.input);
        ByteReader in(Path("in"), 3);
        ByteWriter out(Path("out"), 2);
        bool script = c.scriptBefore;
        bool comment = c.commentBefore;
        // The two flags go in as the state before the copy and come back as the state after it, so
        // a caller can go on from there with the next call.
        CopyThroughPattern("<body", in, out, script, comment);
        out.Close();
        EXPECT_EQ(Get(Path("out")), c.copied) << c.input;
        EXPECT_EQ(script, c.script) << c.input;
        EXPECT_EQ(comment, c.comment) << c.input;
    }
}

TEST(TagPairTest, FieldsHoldNineteenCharacters) {
    TagPair row;
    // The opening text is cut without an error: the bracket and the letters a to r make 19
    // characters. A longer tag to skip would thus be matched by its beginning only.
    row.Set("<abcdefghijklmnopqrstuvwxyz", "</x>");
    EXPECT_EQ(row.Open(), "<abcdefghijklmnopqr");
    EXPECT_EQ(row.Close(), "</x>");
    const TagPairTable table = DefaultTagPairTable();
    EXPECT_EQ(table[0].Open(), "</body");
    EXPECT_EQ(table[0].Close(), kNoCloseTag);
    EXPECT_EQ(table[1].Open(), "<a ");
    EXPECT_EQ(table[1].Close(), ">");
    // Rows from 2 on are free, and it is these that the tests above fill with tags of their own.
    for (std::size_t i = 2; i < table.size(); ++i)
        EXPECT_TRUE(table[i].Open().empty());
}

}  // namespace
}  // namespace veil::engine
