#include "engine/protect.h"

#include <algorithm>
#include <stdexcept>

#include "engine/encoding_pass.h"
#include "engine/encoding_steps.h"
#include "engine/maker.h"
#include "engine/random.h"
#include "engine/scan.h"

namespace veil::engine {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kLineBreak = "\r\n";
constexpr int kEmptyLines = 200;
constexpr std::size_t kMaxPattern = TagPair::kFieldSize - 1;

using CopyStep = void (*)(std::string_view, ByteReader&, ByteWriter&, bool&);

// What a copy through a pattern looks for: the pattern, and the places that may change the flags
// it keeps. Built once per pattern, since pass 1 copies one buffer-full per pull and a set costs
// more to build than a short search.
struct CopySearch {
    CopySearch(std::string_view pattern, bool knowsComments);

    std::string_view pattern;
    bool tracksScripts;
    bool tracksComments;
    PrefixSet places;
};

bool CopyThrough(const CopySearch& search, ByteReader& input, ByteWriter& output,
                 bool& insideScript, bool* insideComment, bool once = false);

// ---- the texts of the options, as their places read them ----
//
// Each text is written so that the script string or comment it stands in reads back as the same
// characters; a text that holds none of the characters below is written as it is.

// A text inside a script string between `quote`s: the backslash, the quote, line ends and other
// control characters are escaped, and so is every "<", since "</script", "<!--" or "<script" would
// end the script element or change where the browser ends it, and "<a " would be taken for a link
// by the encoding pass.
std::string ScriptStringText(std::string_view text, char quote) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\' || c == quote) {
            escaped.push_back('\\');
            escaped.push_back(c);
        } else if (c == '\n') {
            escaped += "\\n";
        } else if (c == '\r') {
            escaped += "\\r";
        } else if (c == '<' || (byte < 0x20 && c != '\t')) {
            escaped += "\\x";
            escaped.push_back(kHex[byte >> 4]);
            escaped.push_back(kHex[byte & 15]);
        } else {
            escaped.push_back(c);
        }
    }
    return escaped;
}

// A text that stands as HTML in an unquoted attribute value and as element text: the characters
// that would end the value, start a tag or a character reference, written as references.
std::string HtmlText(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            case '\'':
                escaped += "&#39;";
                break;
            case '`':
                escaped += "&#96;";
                break;
            case ' ':
                escaped += "&#32;";
                break;
            case '\t':
                escaped += "&#9;";
                break;
            case '\n':
                escaped += "&#10;";
                break;
            case '\f':
                escaped += "&#12;";
                break;
            case '\r':
                escaped += "&#13;";
                break;
            default:
                escaped.push_back(c);
                break;
        }
    }
    return escaped;
}

// A text between "<!--" and "-->": nothing in it may end the comment early. A comment cannot hold
// every character sequence, so a space goes where the browser would otherwise end it: after a
// "--" that ">" or "!" follows, and before a ">" or "->" at the very start.
std::string CommentText(std::string_view text) {
    std::string written;
    written.reserve(text.size());
    if (!text.empty() && (text[0] == '>' || text.substr(0, 2) == "->")) {
        written.push_back(' ');
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        written.push_back(text[i]);
        if (i >= 1 && text[i] == '-' && text[i - 1] == '-' && i + 1 < text.size() &&
            (text[i + 1] == '>' || text[i + 1] == '!')) {
            written.push_back(' ');
        }
    }
    return written;
}

// ---- the page additions ----

void WriteComment(ByteWriter& out, const std::string& text) {
    out.Write("\r\n<!--");
    out.Write(CommentText(text));
    out.Write("-->\r\n");
}

void WriteEmptyLines(ByteWriter& out) {
    for (int i = 0; i < kEmptyLines; ++i) {
        out.Write(kLineBreak);
    }
}

void WriteSignatureComment(ByteWriter& out) {
    out.Write("\r\n<!-- Powered by Quorvane Veilmark Pro. More info in ");
    out.Write(kMakerWebHost);
    out.Write("-->\r\n\r\n");
}

void WriteFrameBreakerScript(ByteWriter& out) {
    out.Write(
        "\r\n<script>if(frames){if(top.frames.length>0)top.location.href=self.location;}"
        "</script>\r\n");
}

void WriteMetaLines(ByteWriter& out, const ProtectionOptions& options) {
    if (options.disCache) {
        out.Write("\r\n  <meta http-equiv='pragma' content='no-cache'>\r\n");
    }
    if (options.expired) {
        out.Write("\r\n  <meta http-equiv='expires' content='-1'>\r\n");
    }
    if (options.disRobots) {
        out.Write("\r\n  <meta name='robots' content='noindex'>\r\n");
    }
    if (options.revisit) {
        out.Write("\r\n  <meta name='revisit-after' content='1 days'>\r\n");
    }
    if (options.ie6ImageToolbar) {
        out.Write("\r\n<meta http-equiv='imagetoolbar' content='no'>\r\n");
    }
}

// A right-button text beginning with the capitals "NO" asks for the silent block in the tail
// instead of the message.
bool SilentRightButton(const std::string& text) {
    return text.size() >= 2 && text[0] == 'N' && text[1] == 'O';
}

void WriteRightMouseScript(ByteWriter& out, const std::string& text) {
    const std::string alert = ScriptStringText(text, '\'');
    out.Write("\r\n  <script language=JavaScript>");
    out.Write("    function mp(e){");
    out.Write("if(document.all){if((event.button==2)||(event.button==3)){alert('");
    out.Write(alert);
    out.Write("'); return false}}");
    out.Write("if(document.layers){if(e.which==3){alert('");
    out.Write(alert);
    out.Write("'); return false}}}");
    out.Write("if (document.layers) {document.captureEvents(event.mousedown)}");
    out.Write("document.onmousedown=mp;");
    out.Write("  </script>\r\n");
}

void WriteNoSelectScript(ByteWriter& out) {
    out.Write(
        "\r\n<script language=javaScript>document.onselectstart=new Function(\"return "
        "false\");");
    out.Write("document.ondragstart=new Function(\"return false\");</script>\r\n");
}

void WriteContextMenuScript(ByteWriter& out) {
    out.Write(
        "<script language=\"JavaScript\">document.oncontextmenu = new Function(\"return "
        "false\");</script>");
}

void WriteOfflineRedirectScript(ByteWriter& out, const std::string& address) {
    // The link is HTML inside a script string; the address it jumps to is a plain script string.
    const std::string shown = ScriptStringText(HtmlText(address), '"');
    const std::string target = ScriptStringText(address, '"');
    out.Write(
        "\r\n<script language=javascript>\r\nfunction ftf(){document.write(\"Please, jump to <a "
        "href=");
    out.Write(shown);
    out.Write(">");
    out.Write(shown);
    out.Write("</a>\");window.location = \"");
    out.Write(target);
    out.Write(
        "\";}\r\nif(window.location.href.substring(0,4)!='http'){setTimeout(\"ftf()\", "
        "200);document.body.innerHTML='';}\r\n");
    out.Write("\r\n</script>");
}

void WriteStatusBarScript(ByteWriter& out, const ProtectionOptions& options) {
    const std::string text = ScriptStringText(*options.stBarText, '"');
    out.Write("\r\n<script language=JavaScript>\r\n<!--\r\n");
    if (options.stBarSpeed != 0) {
        out.Write("var scrolltext = \"");
        out.Write(text);
        out.Write("\";\r\nvar lenscrolltext = scrolltext.length;\r\nvar width = ");
        out.Write(std::to_string(options.stBarWidth));
        out.Write(";\r\nvar pos = 1-width;\r\nvar zqr_std = ");
        out.Write(std::to_string(options.stBarSpeed));
        out.Write(
            ";\r\nfunction zqr_sfu() {pos++;var scroller=\"\";if (pos==lenscrolltext) "
            "{pos=1-width;}if (pos<0) {for (var i=1; i<=Math.abs(pos); i++) "
            "{scroller=scroller+\" \";}scroller=scroller+scrolltext.substring(0,width-i+1);}");
        out.Write(
            "else {scroller=scroller+scrolltext.substring(pos,width+pos);}window.status = "
            "scroller;setTimeout(\"zqr_sfu()\", zqr_std);}zqr_sfu();");
    } else {
        out.Write("var zqr_ststtext=\"");
        out.Write(text);
        out.Write(
            "\";function zqr_ststfnc(){window.status=zqr_ststtext;tmp=setTimeout(\"zqr_ststfnc()"
            "\",10);}zqr_ststfnc();");
    }
    out.Write("\r\n//-->\r\n</script>");
}

void WritePrintHideScript(ByteWriter& out) {
    out.Write("\r\n<script language=JavaScript>\r\n<!--\r\n");
    out.Write(
        "function qvmpdp1(){for(wi=0;wi<document.all.length;wi++){if(document.all[wi].style."
        "visibility!='hidden'){document.all[wi].style.visibility='hidden';document.all[wi].id="
        "'qvmpdpst'}}}function qvmpdp2(){for (wi=0;wi<document.all.length;wi++){if(document.all["
        "wi].id=='qvmpdpst')document.all[wi].style.visibility=''}}");
    out.Write("window.onbeforeprint=qvmpdp1;window.onafterprint=qvmpdp2;");
    out.Write("\r\n//-->\r\n</script>");
}

// ---- the passes ----

// What pass 1 writes before the page.
void WriteTop(ByteWriter& out, const ProtectionOptions& options, bool byteOrderMark) {
    // The mark must stay the page's first bytes for the browser to see it.
    if (byteOrderMark) {
        out.Write(kByteOrderMark);
    }
    if (options.emptyLinesText) {
        WriteComment(out, *options.emptyLinesText);
        WriteEmptyLines(out);
    }
    if (options.copyText) {
        WriteComment(out, *options.copyText);
    }
    WriteSignatureComment(out);
    if (options.killFrames) {
        WriteFrameBreakerScript(out);
    }
}

// What pass 1 writes after the body tag.
void WriteBodyScripts(ByteWriter& out, const ProtectionOptions& options) {
    if (options.rMouseText && !SilentRightButton(*options.rMouseText)) {
        WriteRightMouseScript(out, *options.rMouseText);
    }
    if (options.disSelect) {
        WriteNoSelectScript(out);
    }
}

// Pass 1 whole, into a file: the page with the additions at the top, after the head tag and after
// the body tag.
void RunPassOne(ByteReader& input, ByteWriter& temp, const ProtectionOptions& options,
                TransformState& state, bool byteOrderMark, CopyStep copy) {
    WriteTop(temp, options, byteOrderMark);

    copy("<head", input, temp, state.insideScript);
    copy(">", input, temp, state.insideScript);
    WriteMetaLines(temp, options);

    // A "<body" that a script writes is not the page's body tag.
    state.insideScript = false;
    do {
        copy("<body", input, temp, state.insideScript);
    } while (state.insideScript && !input.Exhausted());
    copy(">", input, temp, state.insideScript);

    WriteBodyScripts(temp, options);

    // The rest as it is, straight from the reader's buffer.
    while (input.Ensure(1) > 0) {
        temp.Write(input.Peek(), input.Buffered());
        input.Skip(input.Buffered());
    }
}

// Pass 1 as the source that pass 2 reads, with no file between them: each pull runs the steps
// above one buffer-full at a time, until some bytes wait. Once the body tag's ">" and the scripts
// after it are out, the rest of the page goes from the input straight to pass 2: the input's
// buffered bytes, then reads of the file into pass 2's own buffer. The output is the same as
// RunPassOne's, whatever the buffer sizes. Pass 1 keeps a script flag of its own, since pass 2
// clears and sets the shared one while it looks for the body tag, in between the pulls.
class PassOne final : public ByteSource {
public:
    PassOne(ByteReader& input, const ProtectionOptions& options, bool byteOrderMark,
            std::size_t bufferSize)
        : input_(input),
          options_(options),
          byteOrderMark_(byteOrderMark),
          waiting_(ByteWriter::InMemory{}, bufferSize) {}

    std::size_t Pull(char* dst, std::size_t n) override {
        for (;;) {
            if (waiting_.Held() > 0) {
                return waiting_.Drain(dst, n);
            }
            if (step_ == Step::kRest) {
                return input_.ReadSome(dst, n);
            }
            Advance();
        }
    }

private:
    enum class Step { kTop, kHead, kHeadEnd, kBody, kBodyEnd, kRest };

    // One buffer-full of the copy through the search's pattern; true once it is through.
    bool Copy(const CopySearch& search) {
        return CopyThrough(search, input_, waiting_, insideScript_, nullptr, true);
    }

    void Advance() {
        static const CopySearch head("<head", false);
        static const CopySearch tagEnd(">", false);
        static const CopySearch body("<body", false);
        switch (step_) {
            case Step::kTop:
                WriteTop(waiting_, options_, byteOrderMark_);
                step_ = Step::kHead;
                break;
            case Step::kHead:
                if (Copy(head)) {
                    step_ = Step::kHeadEnd;
                }
                break;
            case Step::kHeadEnd:
                if (Copy(tagEnd)) {
                    WriteMetaLines(waiting_, options_);
                    insideScript_ = false;
                    step_ = Step::kBody;
                }
                break;
            case Step::kBody:
                // A "<body" that a script writes is not the page's body tag.
                if (Copy(body) && !(insideScript_ && !input_.Exhausted())) {
                    step_ = Step::kBodyEnd;
                }
                break;
            case Step::kBodyEnd:
                if (Copy(tagEnd)) {
                    WriteBodyScripts(waiting_, options_);
                    step_ = Step::kRest;
                }
                break;
            case Step::kRest:
                break;
        }
    }

    ByteReader& input_;
    const ProtectionOptions& options_;
    const bool byteOrderMark_;
    // What the steps wrote that pass 2 has not pulled yet: at most one buffer-full of the page,
    // or the additions of one place.
    ByteWriter waiting_;
    Step step_ = Step::kTop;
    bool insideScript_ = false;
};

void WriteTail(ByteWriter& out, const ProtectionOptions& options) {
    if (options.rMouseText && SilentRightButton(*options.rMouseText)) {
        WriteContextMenuScript(out);
    }
    if (options.disOffUrl) {
        WriteOfflineRedirectScript(out, *options.disOffUrl);
    }
    if (options.stBarText) {
        WriteStatusBarScript(out, options);
    }
    if (options.disPrint) {
        WritePrintHideScript(out);
    }
    if (options.emptyLinesText) {
        WriteEmptyLines(out);
    }
}

// Reads the first bytes of the page; true when they are a UTF-8 byte-order mark.
// Looks at the first bytes in the reader's buffer and consumes them only when they are the mark,
// so the page is opened once either way.
bool SkipByteOrderMark(ByteReader& input) {
    const std::size_t got = input.Ensure(kByteOrderMark.size());
    if (got < kByteOrderMark.size() ||
        std::string_view(input.Peek(), kByteOrderMark.size()) != kByteOrderMark) {
        return false;
    }
    input.Skip(kByteOrderMark.size());
    return true;
}

// Pass 1's bytes as the reference's pass 2 reads them: taken out of the writer that holds them.
class HeldPassOne final : public ByteSource {
public:
    explicit HeldPassOne(ByteWriter& held) : held_(held) {}
    std::size_t Pull(char* dst, std::size_t n) override { return held_.Drain(dst, n); }

private:
    ByteWriter& held_;
};

void Transform(ByteReader& input, ByteWriter& output, const ProtectionOptions& options,
               std::size_t bufferSize, const std::string& spillFolder, bool reference) {
    TransformState state;
    state.skip128Flag = options.skip128;
    state.spillFolder = spillFolder;
    SeedFromClock();

    const bool byteOrderMark = SkipByteOrderMark(input);
    const std::string label = TemporaryFileLabel(state.spillFolder);
    if (reference) {
        // Pass 1 whole, then pass 2 reads it back.
        ByteWriter held(ByteWriter::InMemory{}, bufferSize);
        RunPassOne(input, held, options, state, byteOrderMark, &CopyThroughPatternReference);
        HeldPassOne passOne(held);
        ByteReader page(passOne, label, bufferSize, state.spillFolder);
        RunEncodingPassReference(page, output, options, state);
    } else {
        PassOne passOne(input, options, byteOrderMark, bufferSize);
        ByteReader page(passOne, label, bufferSize, state.spillFolder);
        RunEncodingPass(page, output, options, state);
    }
    output.Write(kLineBreak);
    WriteTail(output, options);
}

void TransformFile(const std::string& inputPath, const std::string& outputPath,
                   const ProtectionOptions& options, std::size_t bufferSize, bool reference) {
    ByteReader input(inputPath, bufferSize);
    // The target is checked (and its new file made) before any work: a page that may not be
    // written is refused at once.
    ReplacingFile target(outputPath, bufferSize);
    // What outgrows memory goes beside the output, where the run writes anyway, in a file with no
    // name: a second protection in the same folder can neither read nor remove it.
    Transform(input, target.Out(), options, bufferSize, FolderOf(outputPath), reference);
    input.Close();
    target.Commit();
}

}  // namespace

void TagPair::Set(std::string_view open, std::string_view close) {
    openTag.fill('\0');
    closeTag.fill('\0');
    std::copy_n(open.begin(), std::min(open.size(), kFieldSize - 1), openTag.begin());
    std::copy_n(close.begin(), std::min(close.size(), kFieldSize - 1), closeTag.begin());
}

TagPairTable DefaultTagPairTable() {
    TagPairTable table{};
    table[0].Set("</body", kNoCloseTag);
    table[1].Set("<a ", ">");
    return table;
}

namespace {

bool StartsWithFolded(const unsigned char* at, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (FoldCase(at[i]) != FoldCase(static_cast<unsigned char>(text[i]))) {
            return false;
        }
    }
    return true;
}

// The comment-aware look at a window that begins at `at` (at least five bytes).
void TrackScriptsAndComments(const unsigned char* at, bool& insideScript, bool& insideComment) {
    encoding_steps::MoveScriptAndComment(at, "<scri", "</scr", insideScript, insideComment);
}

// Only a window that begins like the pattern can match, and only one that begins like "<scri",
// "</scr" (or "<!--", "-->" with comments) can change the flags: the scan jumps from one such
// place to the next.
CopySearch::CopySearch(std::string_view text, bool knowsComments)
    : pattern(text),
      tracksScripts(text.size() >= 5),
      tracksComments(tracksScripts && knowsComments) {
    if (pattern.size() > kMaxPattern) {
        throw std::invalid_argument("CopyThroughPattern: a pattern holds at most 19 bytes");
    }
    if (pattern.empty()) {
        return;
    }
    AddPrefix(places, pattern);
    if (tracksScripts) {
        AddPrefix(places, "<scri");
        AddPrefix(places, "</scr");
    }
    if (tracksComments) {
        AddPrefix(places, "<!--");
        AddPrefix(places, "-->");
    }
}

// insideComment is null for the plain copy, which knows scripts only (and then the search must
// not track comments). True once the pattern is copied or the input has ended; with `once`, false
// after one buffer-full that saw neither (the next call goes on where this one stopped).
bool CopyThrough(const CopySearch& search, ByteReader& input, ByteWriter& output,
                 bool& insideScript, bool* insideComment, bool once) {
    const std::string_view pattern = search.pattern;
    const std::size_t n = pattern.size();
    if (n == 0) {
        return true;
    }
    const bool tracksScripts = search.tracksScripts;
    const bool tracksComments = search.tracksComments;
    const PrefixSet& places = search.places;

    // A place s is tested once the n bytes from s are buffered, as the byte-by-byte copy tests it
    // once it has read them.
    for (;;) {
        const std::size_t avail = input.Ensure(n);
        const auto* data = reinterpret_cast<const unsigned char*>(input.Peek());
        if (avail < n) {
            // The end of the input: the last bytes never fill a window.
            output.Write(input.Peek(), avail);
            input.Skip(avail);
            input.MarkExhaustedAtEnd();
            return true;
        }
        // Every window of the buffered bytes; each has the n >= places.width bytes to compare.
        const std::size_t windows = avail - n + 1;
        std::size_t s = 0;
        while (s < windows) {
            s = FindPrefix(data, s, windows, avail, places);
            if (s == kNotFound) {
                break;
            }
            if (tracksComments) {
                TrackScriptsAndComments(data + s, insideScript, *insideComment);
            } else if (tracksScripts && data[s] == '<') {
                if (StartsWithFolded(data + s, "<scri")) {
                    insideScript = true;
                } else if (StartsWithFolded(data + s, "</scr")) {
                    insideScript = false;
                }
            }
            if (StartsWithFolded(data + s, pattern)) {
                output.Write(input.Peek(), s + n);
                input.Skip(s + n);
                return true;
            }
            ++s;
        }
        output.Write(input.Peek(), windows);
        input.Skip(windows);
        if (once) {
            return false;
        }
    }
}

void CopyThroughReference(std::string_view pattern, ByteReader& input, ByteWriter& output,
                          bool& insideScript, bool* insideComment) {
    const std::size_t n = pattern.size();
    if (n == 0) {
        return;
    }
    if (n > kMaxPattern) {
        throw std::invalid_argument("CopyThroughPattern: a pattern holds at most 19 bytes");
    }
    // The last n bytes read by this call, oldest first, at `window`: each byte is kept twice, n
    // places apart, so that the window lies whole in `ring` without moving n bytes on every byte.
    std::array<unsigned char, 2 * kMaxPattern> ring{};
    std::size_t next = 0;  // where the next byte goes, and where the window begins once full
    std::size_t held = 0;

    for (;;) {
        const int got = input.Get();
        if (got < 0) {
            return;
        }
        const auto byte = static_cast<unsigned char>(got);
        output.Put(byte);
        ring[next] = ring[next + n] = byte;
        next = next + 1 == n ? 0 : next + 1;
        if (held < n && ++held < n) {
            continue;
        }
        const unsigned char* const window = ring.data() + next;

        if (n >= 5 && insideComment != nullptr) {
            TrackScriptsAndComments(window, insideScript, *insideComment);
        } else if (n >= 5) {
            const auto startsWith = [window](std::string_view lower) {
                for (std::size_t i = 0; i < lower.size(); ++i) {
                    if (FoldCase(window[i]) != static_cast<unsigned char>(lower[i])) {
                        return false;
                    }
                }
                return true;
            };
            if (startsWith("<scri")) {
                insideScript = true;
            } else if (startsWith("</scr")) {
                insideScript = false;
            }
        }

        bool matches = true;
        for (std::size_t i = 0; i < n; ++i) {
            if (FoldCase(window[i]) != FoldCase(static_cast<unsigned char>(pattern[i]))) {
                matches = false;
                break;
            }
        }
        if (matches) {
            return;
        }
    }
}

}  // namespace

void CopyThroughPattern(std::string_view pattern, ByteReader& input, ByteWriter& output,
                        bool& insideScript) {
    CopyThrough(CopySearch(pattern, false), input, output, insideScript, nullptr);
}

void CopyThroughPattern(std::string_view pattern, ByteReader& input, ByteWriter& output,
                        bool& insideScript, bool& insideComment) {
    CopyThrough(CopySearch(pattern, true), input, output, insideScript, &insideComment);
}

void CopyThroughPatternReference(std::string_view pattern, ByteReader& input, ByteWriter& output,
                                 bool& insideScript) {
    CopyThroughReference(pattern, input, output, insideScript, nullptr);
}

void CopyThroughPatternReference(std::string_view pattern, ByteReader& input, ByteWriter& output,
                                 bool& insideScript, bool& insideComment) {
    CopyThroughReference(pattern, input, output, insideScript, &insideComment);
}

void ProtectHtmlFile(const std::string& inputPath, const std::string& outputPath,
                     const ProtectionOptions& options) {
    ProtectHtmlFile(inputPath, outputPath, options, kDefaultBufferSize);
}

void ProtectHtmlFile(const std::string& inputPath, const std::string& outputPath,
                     const ProtectionOptions& options, std::size_t bufferSize) {
    TransformFile(inputPath, outputPath, options, bufferSize, false);
}

void ProtectHtmlFileReference(const std::string& inputPath, const std::string& outputPath,
                              const ProtectionOptions& options, std::size_t bufferSize) {
    TransformFile(inputPath, outputPath, options, bufferSize, true);
}

void ProtectHtmlStream(ByteReader& input, ByteWriter& output, const ProtectionOptions& options,
                       std::size_t bufferSize, const std::string& spillFolder) {
    Transform(input, output, options, bufferSize, spillFolder, false);
}

void ProtectHtmlStreamReference(ByteReader& input, ByteWriter& output,
                                const ProtectionOptions& options, std::size_t bufferSize,
                                const std::string& spillFolder) {
    Transform(input, output, options, bufferSize, spillFolder, true);
}

}  // namespace veil::engine
