#include "engine/encoding_pass.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/escape.h"
#include "engine/maker.h"
#include "engine/scan.h"

namespace veil::engine {

namespace {

constexpr std::size_t kMinWindow = 9;  // "</script>"
constexpr std::size_t kMaxWindow = TagPair::kFieldSize - 1;

// True when haystack, with its letters A to Z folded, contains lowerNeedle (already lower case).
bool ContainsFolded(std::string_view haystack, std::string_view lowerNeedle) {
    if (lowerNeedle.size() > haystack.size()) {
        return false;
    }
    for (std::size_t start = 0; start + lowerNeedle.size() <= haystack.size(); ++start) {
        std::size_t i = 0;
        while (i < lowerNeedle.size() &&
               FoldCase(static_cast<unsigned char>(haystack[start + i])) ==
                   static_cast<unsigned char>(lowerNeedle[i])) {
            ++i;
        }
        if (i == lowerNeedle.size()) {
            return true;
        }
    }
    return false;
}

// True when the capture ends in "</a>", the a in either case.
bool EndsWithLinkEnd(const std::string& capture) {
    const std::size_t n = capture.size();
    return n >= 4 && capture[n - 4] == '<' && capture[n - 3] == '/' &&
           FoldCase(static_cast<unsigned char>(capture[n - 2])) == 'a' && capture[n - 1] == '>';
}

bool StartsWithFolded(const unsigned char* at, std::string_view lowerText) {
    for (std::size_t i = 0; i < lowerText.size(); ++i) {
        if (FoldCase(at[i]) != static_cast<unsigned char>(lowerText[i])) {
            return false;
        }
    }
    return true;
}

// The bytes that may follow a tag's name: white space, "/" or ">".
bool EndsTagName(unsigned char byte) {
    return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\f' || byte == '\r' ||
           byte == '/' || byte == '>';
}

// The window begins with the tag lowerName (for example "<style" or "</style"), and not with a
// longer name. The window holds at least 9 bytes, so the byte after the name is in it.
bool StartsWithTag(const unsigned char* window, std::string_view lowerName) {
    return StartsWithFolded(window, lowerName) && EndsTagName(window[lowerName.size()]);
}

// Rows are tested outside scripts and style sheets. A style sheet's text is no markup: a "<!--" in
// it is no comment to skip, and a script written there would stay style text. A window that
// begins with the end tag of the style sheet is outside it.
bool RowsTestedAt(const unsigned char* window, bool scriptFlag, bool& styleFlag) {
    if (scriptFlag) {
        return false;
    }
    if (styleFlag && StartsWithTag(window, "</style")) {
        styleFlag = false;
    }
    return !styleFlag;
}

// Everything before the encoding starts is copied unchanged: up to the page's body tag, or its
// html tag with the head encoded. A tag that a script writes, or one in a comment (a conditional
// comment for old browsers, say), is passed over.
using CommentAwareCopy = void (*)(std::string_view, ByteReader&, ByteWriter&, bool&, bool&);
void CopyStartOfPage(ByteReader& temp, ByteWriter& out, const ProtectionOptions& options,
                     TransformState& state, CommentAwareCopy copy) {
    const std::string_view tag = options.crHead ? "<html" : "<body";
    state.insideScript = false;
    state.insideComment = false;
    do {
        copy(tag, temp, out, state.insideScript, state.insideComment);
    } while ((state.insideScript || state.insideComment) && !temp.Exhausted());
    copy(">", temp, out, state.insideScript, state.insideComment);
}

// A "<meta" element read through its ">", to learn whether it declares the page's character set:
// with a charset attribute, or with http-equiv="Content-Type" and a content that names a charset.
// The browser must read that declaration before any script runs, or it guesses the code page, so
// the encoding pass copies it plain. The state is a few counters, whatever the element's length.
class MetaCharsetScan {
public:
    enum class Result { kMore, kNotMeta, kEnded };

    // Feeds the element's next bytes, those after "<meta" first; kMore asks for more.
    Result Feed(const unsigned char* bytes, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            ++length_;
            if (Step(bytes[i])) {
                return state_ == State::kNotMeta ? Result::kNotMeta : Result::kEnded;
            }
        }
        return Result::kMore;
    }
    // The bytes from "<" through ">" (once kEnded).
    std::uint64_t Length() const { return 5 + length_; }
    bool DeclaresCharset() const { return charsetAttribute_ || (contentType_ && contentCharset_); }

private:
    enum class State {
        kStart,
        kBeforeName,
        kName,
        kAfterName,
        kBeforeValue,
        kQuoted,
        kUnquoted,
        kNotMeta
    };

    static bool Space(unsigned char b) {
        return b == ' ' || b == '\t' || b == '\n' || b == '\f' || b == '\r';
    }

    // True when the element ends here (or is no meta element).
    bool Step(unsigned char b) {
        if (b == '>' && state_ != State::kStart) {
            if (state_ != State::kBeforeName) {
                EndAttribute();
            }
            return true;
        }
        switch (state_) {
            case State::kStart:
                if (b == '>') {
                    return true;
                }
                if (!Space(b) && b != '/') {
                    state_ = State::kNotMeta;  // "<metadata>" and the like
                    return true;
                }
                state_ = State::kBeforeName;
                return false;
            case State::kBeforeName:
                if (!Space(b) && b != '/') {
                    StartName(b);
                }
                return false;
            case State::kName:
                if (Space(b)) {
                    state_ = State::kAfterName;
                } else if (b == '/') {
                    EndAttribute();
                    state_ = State::kBeforeName;
                } else if (b == '=') {
                    state_ = State::kBeforeValue;
                } else {
                    AddToName(b);
                }
                return false;
            case State::kAfterName:
                if (b == '=') {
                    state_ = State::kBeforeValue;
                } else if (b == '/') {
                    EndAttribute();
                    state_ = State::kBeforeName;
                } else if (!Space(b)) {
                    EndAttribute();
                    StartName(b);
                }
                return false;
            case State::kBeforeValue:
                if (b == '"' || b == '\'') {
                    quote_ = b;
                    state_ = State::kQuoted;
                } else if (!Space(b)) {
                    AddToValue(b);
                    state_ = State::kUnquoted;
                }
                return false;
            case State::kQuoted:
                if (b == quote_) {
                    EndAttribute();
                    state_ = State::kBeforeName;
                } else {
                    AddToValue(b);
                }
                return false;
            case State::kUnquoted:
                if (Space(b)) {
                    EndAttribute();
                    state_ = State::kBeforeName;
                } else {
                    AddToValue(b);
                }
                return false;
            case State::kNotMeta:
                return true;
        }
        return false;
    }

    void StartName(unsigned char b) {
        nameLength_ = 0;
        AddToName(b);
        state_ = State::kName;
    }

    // Only three names matter, none longer than ten letters; a longer name is none of them.
    void AddToName(unsigned char b) {
        if (nameLength_ < name_.size()) {
            name_[nameLength_] = static_cast<char>(FoldCase(b));
        }
        ++nameLength_;
    }

    static constexpr std::string_view kContentType = "content-type";
    static constexpr std::string_view kCharset = "charset";

    void AddToValue(unsigned char b) {
        const unsigned char f = FoldCase(b);
        if (valueTypeMatch_ >= 0) {
            const auto at = static_cast<std::size_t>(valueTypeMatch_);
            valueTypeMatch_ =
                at < kContentType.size() && f == static_cast<unsigned char>(kContentType[at])
                    ? valueTypeMatch_ + 1
                    : -1;
        }
        if (!valueHasCharset_) {
            if (f == static_cast<unsigned char>(kCharset[valueCharsetMatch_])) {
                valueHasCharset_ = ++valueCharsetMatch_ == kCharset.size();
            } else {
                valueCharsetMatch_ = f == 'c' ? 1 : 0;
            }
        }
    }

    void EndAttribute() {
        if (nameLength_ <= name_.size()) {
            const std::string_view name(name_.data(), nameLength_);
            if (name == "charset") {
                charsetAttribute_ = true;
            } else if (name == "http-equiv" &&
                       valueTypeMatch_ == static_cast<int>(kContentType.size())) {
                contentType_ = true;
            } else if (name == "content" && valueHasCharset_) {
                contentCharset_ = true;
            }
        }
        nameLength_ = 0;
        valueTypeMatch_ = 0;
        valueCharsetMatch_ = 0;
        valueHasCharset_ = false;
    }

    State state_ = State::kStart;
    std::uint64_t length_ = 0;
    std::array<char, 10> name_{};
    std::size_t nameLength_ = 0;
    int valueTypeMatch_ = 0;  // letters of "content-type" matched so far; -1 once it differs
    std::size_t valueCharsetMatch_ = 0;
    bool valueHasCharset_ = false;
    unsigned char quote_ = 0;
    bool charsetAttribute_ = false;
    bool contentType_ = false;
    bool contentCharset_ = false;
};

// What the scan of a "<meta" element at the window found.
struct MetaElement {
    MetaCharsetScan::Result result = MetaCharsetScan::Result::kNotMeta;
    std::uint64_t length = 0;
    bool declaresCharset = false;

    // Where a later "<meta" stands inside this element's attributes, not at an element of its
    // own: no need to look at it again.
    std::uint64_t ScannedUntil(std::uint64_t at) const {
        if (result == MetaCharsetScan::Result::kMore) {
            return UINT64_MAX;  // no ">" before the end of the file
        }
        return result == MetaCharsetScan::Result::kEnded ? at + length : at;
    }
    bool CopiedPlain() const {
        return result == MetaCharsetScan::Result::kEnded && declaresCharset;
    }
};

// Scans the element that begins with "<meta" at the window: `known` holds its first bytes (the
// window or more), the rest is looked at ahead in the file from offset `after` on, without
// consuming it.
MetaElement ScanMetaElement(std::string_view known, ByteReader& file, std::uint64_t after) {
    MetaCharsetScan scan;
    const auto* bytes = reinterpret_cast<const unsigned char*>(known.data());
    MetaCharsetScan::Result result = scan.Feed(bytes + 5, known.size() - 5);
    std::array<char, 4096> part;
    while (result == MetaCharsetScan::Result::kMore) {
        const std::size_t got = file.PeekAt(after, part.data(), part.size());
        if (got == 0) {
            break;
        }
        after += got;
        result = scan.Feed(reinterpret_cast<const unsigned char*>(part.data()), got);
    }
    return MetaElement{result, scan.Length(), scan.DeclaresCharset()};
}

class ReferencePass {
public:
    ReferencePass(ByteReader& temp, ByteWriter& output, const ProtectionOptions& options,
                  TransformState& state)
        : temp_(temp),
          out_(output),
          options_(options),
          state_(state),
          wholePage_(options.crType == CryptType::ctWholePage),
          allLinks_(options.crType == CryptType::ctAllLinks) {}

    void Run() {
        CopyStartOfPage(temp_, out_, options_, state_, &CopyThroughPatternReference);

        // Start of the walk.
        length_ = WindowLength();
        const std::size_t filled = temp_.Read(window_.data(), length_);
        if (wholePage_) {
            OpenScript();
        }
        if (filled < length_) {
            EndOfPass(filled);
            return;
        }

        for (;;) {
            UpdateScriptFlag();
            const Outcome outcome =
                RowsTestedAt(WindowBytes(), scriptFlag_, styleFlag_) ? TestRows() : PlainStep();
            if (outcome) {
                EndOfPass(*outcome);
                return;
            }
        }
    }

private:
    // Empty: begin the next cycle. A value: go to the end of the pass with that many bytes still
    // in the window.
    using Outcome = std::optional<std::size_t>;

    std::size_t WindowLength() const {
        std::size_t length = kMinWindow;
        for (const TagPair& row : options_.tagPairs) {
            length = std::max(length, row.Open().size());
        }
        return std::min(length, kMaxWindow);
    }

    std::string_view Window() const { return std::string_view(window_.data(), length_); }
    const unsigned char* WindowBytes() const {
        return reinterpret_cast<const unsigned char*>(window_.data());
    }

    // "<script" in the window turns the flag on; "</script>" then turns it off.
    void UpdateScriptFlag() {
        if (ContainsFolded(Window(), "<script")) {
            scriptFlag_ = true;
        }
        if (ContainsFolded(Window(), "</script>")) {
            scriptFlag_ = false;
        }
    }

    // The first row whose start tag begins the window, letters in either case.
    const TagPair* MatchingRow() const {
        for (const TagPair& row : options_.tagPairs) {
            const std::string_view open = row.Open();
            if (open.empty()) {
                continue;
            }
            bool matches = true;
            for (std::size_t i = 0; i < open.size(); ++i) {
                if (FoldCase(static_cast<unsigned char>(open[i])) !=
                    FoldCase(static_cast<unsigned char>(window_[i]))) {
                    matches = false;
                    break;
                }
            }
            if (matches) {
                return &row;
            }
        }
        return nullptr;
    }

    Outcome TestRows() {
        const TagPair* row = MatchingRow();
        if (row == nullptr) {
            return NoRowActs();
        }
        const std::string_view open = row->Open();
        if (open == "<a ") {
            // In whole-page mode a link is page text like any other.
            return wholePage_ ? NoRowActs() : CaptureLink();
        }
        const bool closingRow = open == "</body" || open == "</html";
        if (closingRow) {
            if (wholePage_) {
                CloseScript();
            }
            if (options_.sign) {
                out_.Write(SignatureHtml());
            }
        }
        return CopyTagPair(*row, closingRow);
    }

    // The start tag, and everything after the window through the end tag, stay plain. An empty
    // end tag copies the window alone.
    Outcome CopyTagPair(const TagPair& row, bool closingRow) {
        if (wholePage_ && !closingRow) {
            CloseScript();
        }
        out_.Write(Window());
        CopyThroughPatternReference(row.Close(), temp_, out_, state_.insideScript);
        if (wholePage_ && row.Open() != "</body") {
            OpenScript();
        }
        return Refill();
    }

    // A style sheet begins after this window; a "<style" that a script writes does not count, as
    // its end tag is often written "<\/style>". A charset declaration stays plain.
    Outcome NoRowActs() {
        if (StartsWithTag(WindowBytes(), "<style")) {
            styleFlag_ = true;
        } else if (wholePage_ && StartsWithFolded(WindowBytes(), "<meta")) {
            Outcome outcome;
            if (CopyCharsetMeta(outcome)) {
                return outcome;
            }
        }
        return PlainStep();
    }

    // The "<meta" element at the window, through its ">", written plain when it declares the
    // character set; false (nothing done) otherwise.
    bool CopyCharsetMeta(Outcome& outcome) {
        const std::uint64_t at = temp_.Offset() - length_;
        if (at < metaScannedUntil_) {
            return false;
        }
        const MetaElement meta = ScanMetaElement(Window(), temp_, temp_.Offset());
        metaScannedUntil_ = meta.ScannedUntil(at);
        if (!meta.CopiedPlain()) {
            return false;
        }
        const bool reopen = scriptOpen_;
        if (reopen) {
            CloseScript();
        }
        if (meta.length <= length_) {
            // The element ends inside the window: the window moves on past it.
            const auto n = static_cast<std::size_t>(meta.length);
            out_.Write(window_.data(), n);
            std::copy(window_.begin() + static_cast<std::ptrdiff_t>(n),
                      window_.begin() + static_cast<std::ptrdiff_t>(length_), window_.begin());
            const std::size_t got = temp_.Read(window_.data() + length_ - n, n);
            if (reopen) {
                OpenScript();
            }
            outcome = got < n ? Outcome(length_ - n + got) : std::nullopt;
            return true;
        }
        out_.Write(Window());
        for (std::uint64_t i = length_; i < meta.length; ++i) {
            out_.Put(static_cast<unsigned char>(temp_.Get()));
        }
        if (reopen) {
            OpenScript();
        }
        outcome = Refill();
        return true;
    }

    Outcome PlainStep() {
        WritePageByte(static_cast<unsigned char>(window_[0]));
        std::copy(window_.begin() + 1, window_.begin() + static_cast<std::ptrdiff_t>(length_),
                  window_.begin());
        const int next = temp_.Get();
        if (next < 0) {
            return length_ - 1;
        }
        window_[length_ - 1] = static_cast<char>(next);
        return std::nullopt;
    }

    Outcome CaptureLink() {
        capture_.assign(window_.data(), length_);
        bool capped = false;

        // The rest of the start tag, through its ">".
        for (;;) {
            const int next = temp_.Get();
            if (next < 0) {
                capped = true;
                break;
            }
            capture_.push_back(static_cast<char>(next));
            if (next == '>') {
                break;
            }
        }

        // The link's text through "</a>", looking no further than the limit.
        if (!capped) {
            std::size_t read = 0;
            while (!EndsWithLinkEnd(capture_)) {
                if (read == kLinkCaptureLimit) {
                    capped = true;
                    break;
                }
                const int next = temp_.Get();
                if (next < 0) {
                    capped = true;
                    break;
                }
                capture_.push_back(static_cast<char>(next));
                ++read;
            }
        }

        if (capped) {
            out_.Write(capture_);
            std::fill(window_.begin(), window_.begin() + static_cast<std::ptrdiff_t>(length_), ' ');
            return std::nullopt;
        }
        if (allLinks_ || ContainsFolded(capture_, "mailto:")) {
            WriteUnescapeScript(capture_, out_, state_.skip128Flag);
        } else {
            out_.Write(capture_);
        }
        return Refill();
    }

    Outcome Refill() {
        const std::size_t got = temp_.Read(window_.data(), length_);
        if (got < length_) {
            return got;
        }
        return std::nullopt;
    }

    // The bytes left in the window, and the whole-page script closed; rows are not tested here.
    void EndOfPass(std::size_t left) {
        for (std::size_t i = 0; i < left; ++i) {
            WritePageByte(static_cast<unsigned char>(window_[i]));
        }
        if (wholePage_ && scriptOpen_) {
            CloseScript();
        }
    }

    void WritePageByte(unsigned char byte) {
        if (wholePage_) {
            WriteEscapedByte(byte, out_, state_.skip128Flag);
        } else {
            out_.Put(byte);
        }
    }

    void OpenScript() {
        out_.Write(kUnescapeScriptOpen);
        scriptOpen_ = true;
    }

    void CloseScript() {
        out_.Write(kUnescapeScriptClose);
        scriptOpen_ = false;
    }

    ByteReader& temp_;
    ByteWriter& out_;
    const ProtectionOptions& options_;
    TransformState& state_;
    const bool wholePage_;
    const bool allLinks_;

    std::size_t length_ = kMinWindow;
    std::array<char, kMaxWindow> window_{};
    bool scriptFlag_ = false;
    bool styleFlag_ = false;
    bool scriptOpen_ = false;
    std::uint64_t metaScannedUntil_ = 0;
    std::string capture_;
};

}  // namespace

std::string SignatureHtml() {
    return std::string(
               "\r\n<p><div align=center><font face=Verdana size=1><a title='Quorvane Veilmark "
               "Pro - anti-SPAM and Web Content protection utility' href=") +
           kMakerWebAddress +
           ">Powered by <strong>Quorvane Veilmark Pro</strong></a></font></div>\r\n";
}

void RunEncodingPassReference(ByteReader& temp, ByteWriter& output,
                              const ProtectionOptions& options, TransformState& state) {
    ReferencePass(temp, output, options, state).Run();
}

}  // namespace veil::engine

// ---- the fast pass ----

namespace veil::engine {

namespace {

constexpr std::size_t kNone = kNotFound;

// The first place in [from, end) that holds byte, or kNone; nothing past end is read.
std::size_t FindByte(const char* d, std::size_t from, std::size_t end, char byte) {
    return engine::FindByte(reinterpret_cast<const unsigned char*>(d), from, end, end,
                            static_cast<unsigned char>(byte));
}

// The pass on the reader's buffer. Its model: the window is always the next L unread bytes of the
// temporary file (after a capped link, L spaces put back in front of them). A cycle at window
// position x can only do something other than a plain step when
//   - the script flag can change: the window holds a whole "<script" or "</script>"; for such an
//     occurrence at t that is the cycles t + 7 - L to t (t + 9 - L to t), or
//   - the flag is off and the window begins like a row's start tag (its first four bytes, or all
//     of a shorter one), like "<style" or, with ctWholePage, like "<meta"; inside a style sheet
//     only a window that begins like "</style" counts. A link row acts only without ctWholePage.
// Every other cycle writes one byte and moves on, so the stretches between such places are written
// in one piece (escaped in one run with ctWholePage). The searches for those places test many
// bytes per step (engine/scan.h).
class FastPass {
public:
    FastPass(ByteReader& temp, ByteWriter& output, const ProtectionOptions& options,
             TransformState& state)
        : temp_(temp),
          out_(output),
          options_(options),
          state_(state),
          wholePage_(options.crType == CryptType::ctWholePage),
          allLinks_(options.crType == CryptType::ctAllLinks) {}

    void Run() {
        CopyStartOfPage(temp_, out_, options_, state_, &CopyThroughPattern);
        PrepareRows();
        if (wholePage_) {
            OpenScript();
        }
        while (!done_) {
            Chunk();
        }
    }

private:
    enum class RowKind { kLink, kBody, kHtml, kPair };
    struct Row {
        std::string_view open;
        std::string_view close;
        RowKind kind;
        // open with its letters folded, so that a test folds only the window's bytes.
        std::array<unsigned char, kMaxWindow> lower{};
    };

    void PrepareRows() {
        length_ = kMinWindow;
        for (const TagPair& pair : options_.tagPairs) {
            length_ = std::max(length_, pair.Open().size());
        }
        length_ = std::min(length_, kMaxWindow);
        // An occurrence at t decides cycles up to t and needs 9 bytes from t.
        lookahead_ = length_ + 9;
        firstBytes_.fill(false);
        for (const TagPair& pair : options_.tagPairs) {
            const std::string_view open = pair.Open();
            if (open.empty()) {
                continue;
            }
            RowKind kind = RowKind::kPair;
            if (open == "<a ") {
                kind = RowKind::kLink;
            } else if (open == "</body") {
                kind = RowKind::kBody;
            } else if (open == "</html") {
                kind = RowKind::kHtml;
            }
            Row row{open, pair.Close(), kind, {}};
            for (std::size_t i = 0; i < open.size(); ++i) {
                row.lower[i] = FoldCase(static_cast<unsigned char>(open[i]));
            }
            rows_.push_back(row);
            const unsigned char lower = FoldCase(static_cast<unsigned char>(open[0]));
            firstBytes_[lower] = true;
            if (lower >= 'a' && lower <= 'z') {
                firstBytes_[lower - ('a' - 'A')] = true;
            }
        }
        // Where the rows are tested, a window may also begin a style sheet or (in whole-page mode)
        // hold a charset declaration, whatever the rows; in a style sheet only its end tag counts.
        for (const Row& row : rows_) {
            // In whole-page mode a link row only takes the plain step.
            if (!(wholePage_ && row.kind == RowKind::kLink)) {
                AddPrefix(candidates_, row.open);
            }
        }
        AddPrefix(candidates_, "<style");
        if (wholePage_) {
            AddPrefix(candidates_, "<meta");
        }
        AddPrefix(styleEnd_, "</style");
        AddPrefix(scriptTags_, "<script");
        AddPrefix(scriptTags_, "</script>");
        AddPrefix(linkEnd_, "</a>");
        AddPrefix(mailtoStart_, "mailto:");
    }

    // One stretch of buffered bytes: cycles from the window at Peek() on, until the buffer needs
    // refilling or a row acts.
    void Chunk() {
        const std::size_t avail = temp_.Ensure(lookahead_);
        const auto* d = reinterpret_cast<const unsigned char*>(temp_.Peek());
        if (avail < length_) {
            EndOfPass(d, avail);
            return;
        }
        // Fewer than the look-ahead only at the end of the file: then every full window counts.
        const std::size_t places =
            avail < lookahead_ ? avail - length_ + 1 : avail - lookahead_ + 1;
        // Occurrences that can reach a window of this stretch start before scanEnd.
        const std::size_t scanEnd = std::min(avail, places + length_);

        std::size_t x = 0;
        std::size_t written = 0;  // bytes before x already written (only with ctWholePage)
        std::size_t occurrence = kNone;
        std::size_t eventFrom = kNone;
        std::size_t candidate = kNone;
        bool candidateKnown = false;
        bool occurrenceKnown = false;
        const std::uint64_t base = temp_.Offset();

        while (x < places) {
            if (!occurrenceKnown || (occurrence != kNone && occurrence < x)) {
                NextOccurrence(d, avail, base, x, scanEnd, occurrence, eventFrom);
                occurrenceKnown = true;
            }
            std::size_t next = occurrence == kNone ? places : std::max(x, eventFrom);
            if (!scriptFlag_) {
                if (!candidateKnown || (candidate != kNone && candidate < x)) {
                    candidate = FindCandidate(d, x, places, avail);
                    candidateKnown = true;
                }
                if (candidate != kNone) {
                    next = std::min(next, candidate);
                }
            }
            next = std::min(next, places);
            x = next;
            if (x == places) {
                break;
            }

            if (occurrence != kNone && x >= eventFrom && x <= occurrence) {
                UpdateScriptFlag(d + x);
            }
            const bool rowsTested = RowsTestedAt(d + x, scriptFlag_, styleFlag_);
            const Row* row = rowsTested ? MatchingRow(d + x) : nullptr;
            if (row == nullptr || (row->kind == RowKind::kLink && wholePage_)) {
                if (rowsTested && NoRowActs(d, avail, base, x, written)) {
                    return;
                }
                ++x;  // the plain step
                continue;
            }
            // A row acts: what lies before its window is written, then the row works on the file.
            WritePlain(d, written, x);
            temp_.Skip(x);
            Act(*row);
            return;
        }
        WritePlain(d, written, places);
        temp_.Skip(places);
    }

    // The first "<script" or "</script>" at or after from and before end (chunk positions), and
    // the first cycle whose window holds it; kNone when there is none. Links come far more often
    // than scripts, so what a scan found is kept, by file offset, for the stretches that follow.
    void NextOccurrence(const unsigned char* d, std::size_t avail, std::uint64_t base,
                        std::size_t from, std::size_t end, std::size_t& at,
                        std::size_t& eventFrom) {
        std::size_t start = from;
        if (cache_.valid) {
            if (cache_.found && cache_.at >= base + from) {
                at = static_cast<std::size_t>(cache_.at - base);
                eventFrom = cache_.eventFrom > base + from
                                ? static_cast<std::size_t>(cache_.eventFrom - base)
                                : from;
                return;
            }
            if (!cache_.found && cache_.end > base + from) {
                start = static_cast<std::size_t>(std::min<std::uint64_t>(cache_.end - base, end));
            }
        }
        // Neither tag fits into the last six buffered bytes.
        const std::size_t last = std::min(end, avail >= 6 ? avail - 6 : 0);
        std::size_t t = start;
        while (t < last) {
            t = FindPrefix(d, t, last, avail, scriptTags_);
            if (t == kNone) {
                break;
            }
            std::size_t span = 0;
            if (t + 7 <= avail && StartsWithFolded(d + t, "<script")) {
                span = 7;
            } else if (t + 9 <= avail && StartsWithFolded(d + t, "</script>")) {
                span = 9;
            }
            if (span != 0) {
                at = t;
                eventFrom = std::max(from, t + span > length_ ? t + span - length_ : 0);
                cache_ = OccurrenceCache{true, true, base + t,
                                         t + span > length_ ? base + t + span - length_ : 0, 0};
                return;
            }
            ++t;
        }
        at = kNone;
        eventFrom = kNone;
        cache_ = OccurrenceCache{true, false, 0, 0, base + end};
    }

    // The next window that may do more than a plain step while the script flag is off: in a
    // style sheet only its end tag can. The bytes before limit may be read.
    std::size_t FindCandidate(const unsigned char* d, std::size_t from, std::size_t end,
                              std::size_t limit) const {
        return FindPrefix(d, from, end, limit, styleFlag_ ? styleEnd_ : candidates_);
    }

    // As the reference, on the window at x of the stretch when no row acts: a style sheet begins
    // after it, or a charset declaration is copied plain (true: the stretch ends there).
    bool NoRowActs(const unsigned char* d, std::size_t avail, std::uint64_t base, std::size_t x,
                   std::size_t& written) {
        if (StartsWithTag(d + x, "<style")) {
            styleFlag_ = true;
            return false;
        }
        if (!wholePage_ || !StartsWithFolded(d + x, "<meta") || base + x < metaScannedUntil_) {
            return false;
        }
        const MetaElement meta = ScanMetaElement(
            std::string_view(reinterpret_cast<const char*>(d) + x, avail - x), temp_, base + avail);
        metaScannedUntil_ = meta.ScannedUntil(base + x);
        if (!meta.CopiedPlain()) {
            return false;
        }
        WritePlain(d, written, x);
        temp_.Skip(x);
        const bool reopen = scriptOpen_;
        if (reopen) {
            CloseScript();
        }
        for (std::uint64_t left = meta.length; left > 0;) {
            const std::size_t got = temp_.Ensure(1);
            if (got == 0) {
                break;
            }
            const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(got, left));
            out_.Write(temp_.Peek(), n);
            temp_.Skip(n);
            left -= n;
        }
        if (reopen) {
            OpenScript();
        }
        return true;
    }

    // As the reference: "<script" in the window turns the flag on, "</script>" then off.
    void UpdateScriptFlag(const unsigned char* window) {
        const std::string_view w(reinterpret_cast<const char*>(window), length_);
        if (ContainsFolded(w, "<script")) {
            scriptFlag_ = true;
        }
        if (ContainsFolded(w, "</script>")) {
            scriptFlag_ = false;
        }
    }

    const Row* MatchingRow(const unsigned char* window) const {
        if (!firstBytes_[window[0]]) {
            return nullptr;
        }
        for (const Row& row : rows_) {
            bool matches = true;
            for (std::size_t i = 0; i < row.open.size(); ++i) {
                if (row.lower[i] != FoldCase(window[i])) {
                    matches = false;
                    break;
                }
            }
            if (matches) {
                return &row;
            }
        }
        return nullptr;
    }

    // The bytes [from, to) of the stretch, as plain steps write them; with ctWholePage escaped at
    // once, otherwise left for one write when the stretch ends.
    void WritePlain(const unsigned char* d, std::size_t& from, std::size_t to) {
        if (to <= from) {
            return;
        }
        const std::string_view bytes(reinterpret_cast<const char*>(d) + from, to - from);
        if (wholePage_) {
            WriteEscapedBytes(bytes, out_, state_.skip128Flag);
        } else {
            out_.Write(bytes);
        }
        from = to;
    }

    // A matching row on the window at Peek(): a closing row, a link or a tag pair.
    void Act(const Row& row) {
        if (row.kind == RowKind::kLink) {
            CaptureLink();
            return;
        }
        const bool closingRow = row.kind == RowKind::kBody || row.kind == RowKind::kHtml;
        if (closingRow) {
            if (wholePage_) {
                CloseScript();
            }
            if (options_.sign) {
                out_.Write(SignatureHtml());
            }
        }
        if (wholePage_ && !closingRow) {
            CloseScript();
        }
        out_.Write(temp_.Peek(), length_);
        temp_.Skip(length_);
        CopyThroughPattern(row.close, temp_, out_, state_.insideScript);
        if (wholePage_ && row.kind != RowKind::kBody) {
            OpenScript();
        }
    }

    // ---- the link capture, held in memory up to kHeldCaptureLimit bytes ----

    void CaptureLink() {
        if (CaptureLinkInBuffer()) {
            return;
        }
        capture_.Clear();
        historyLength_ = 0;
        mailto_ = allLinks_;

        AppendToCapture(temp_.Peek(), length_);
        temp_.Skip(length_);

        // The rest of the start tag, through its ">".
        bool capped = false;
        for (;;) {
            const std::size_t avail = temp_.Ensure(1);
            if (avail == 0) {
                capped = true;
                break;
            }
            const char* d = temp_.Peek();
            const void* hit = std::memchr(d, '>', avail);
            const std::size_t n =
                hit == nullptr ? avail
                               : static_cast<std::size_t>(static_cast<const char*>(hit) - d) + 1;
            AppendToCapture(d, n);
            temp_.Skip(n);
            if (hit != nullptr) {
                break;
            }
        }

        // The link's text through "</a>", looking no further than the limit.
        if (!capped && !EndsWithLinkEndSoFar()) {
            std::size_t read = 0;
            for (;;) {
                if (read == kLinkCaptureLimit) {
                    capped = true;
                    break;
                }
                const std::size_t avail = temp_.Ensure(1);
                if (avail == 0) {
                    capped = true;
                    break;
                }
                const char* d = temp_.Peek();
                const std::size_t m = std::min(avail, kLinkCaptureLimit - read);
                const std::size_t end = FindLinkEnd(d, m);
                const std::size_t n = end == kNone ? m : end + 1;
                AppendToCapture(d, n);
                temp_.Skip(n);
                read += n;
                if (end != kNone) {
                    break;
                }
            }
        }

        if (capped) {
            WriteCapture(false);
            PutBackSpaces();
            return;
        }
        WriteCapture(mailto_);
    }

    // The common case: the whole capture already lies in the reader's buffer. It is then tested and
    // written where it lies; false (nothing consumed) when it reaches past the buffered bytes.
    bool CaptureLinkInBuffer() {
        const std::size_t avail = temp_.Buffered();
        const char* d = temp_.Peek();
        const std::size_t tagClose = FindByte(d, length_, avail, '>');
        if (tagClose == kNone) {
            return false;
        }
        std::size_t end = tagClose + 1;
        const auto endsWithLinkEnd = [d](std::size_t at) {
            return at >= 4 && d[at - 4] == '<' && d[at - 3] == '/' &&
                   FoldCase(static_cast<unsigned char>(d[at - 2])) == 'a' && d[at - 1] == '>';
        };
        if (!endsWithLinkEnd(end)) {
            const std::size_t tagEnd = end;
            const std::size_t reach = std::min(avail - tagEnd, kLinkCaptureLimit);
            // A "</a>" after the start tag's ">" begins after it, as that ">" ends no "</a>".
            const std::size_t linkEnd =
                reach < 4 ? kNone
                          : FindPrefix(reinterpret_cast<const unsigned char*>(d), tagEnd,
                                       tagEnd + reach - 3, avail, linkEnd_);
            if (linkEnd == kNone) {
                if (reach < kLinkCaptureLimit) {
                    return false;  // the buffer ends before the limit: read on
                }
                // Capped by the limit: written plain, L spaces after it.
                out_.Write(d, tagEnd + kLinkCaptureLimit);
                temp_.Skip(tagEnd + kLinkCaptureLimit);
                PutBackSpaces();
                return true;
            }
            end = linkEnd + 4;
        }
        const std::string_view capture(d, end);
        if (allLinks_ || ContainsMailto(capture, avail)) {
            out_.Write(kUnescapeScriptOpen);
            WriteUnescapeScriptBytes(capture, out_, state_.skip128Flag);
            out_.Write(kUnescapeScriptClose);
        } else {
            out_.Write(capture);
        }
        temp_.Skip(end);
        return true;
    }

    // Whether the capture holds "mailto:"; the search may read up to `readable` bytes from the
    // capture's start, so that it keeps its long steps up to the capture's end.
    bool ContainsMailto(std::string_view capture, std::size_t readable) const {
        const auto* d = reinterpret_cast<const unsigned char*>(capture.data());
        const std::size_t n = capture.size();
        if (n < 7) {
            return false;
        }
        for (std::size_t i = 0; (i = FindPrefix(d, i, n - 6, readable, mailtoStart_)) != kNone;
             ++i) {
            if (StartsWithFolded(d + i, "mailto:")) {
                return true;
            }
        }
        return false;
    }

    void PutBackSpaces() {
        std::array<char, kMaxWindow> spaces;
        spaces.fill(' ');
        temp_.PutBack(spaces.data(), length_);
        cache_.valid = false;  // offsets now count the spaces in front
    }

    // The byte k places before position i of the part d being appended (k >= 1), from the part
    // or, before it, from the capture's last bytes.
    unsigned char Before(const char* d, std::size_t i, std::size_t k) const {
        if (i >= k) {
            return static_cast<unsigned char>(d[i - k]);
        }
        const std::size_t back = k - i;  // 1 = the capture's last byte
        return back <= historyLength_ ? history_[historyLength_ - back] : 0;
    }
    bool HasBefore(std::size_t i, std::size_t k) const { return i + historyLength_ >= k; }

    void AppendToCapture(const char* d, std::size_t n) {
        if (!mailto_) {
            // Each ":" that ends "mailto:" (letters in either case).
            std::size_t i = 0;
            while (i < n) {
                const void* hit = std::memchr(d + i, ':', n - i);
                if (hit == nullptr) {
                    break;
                }
                i = static_cast<std::size_t>(static_cast<const char*>(hit) - d);
                if (HasBefore(i, 6)) {
                    bool found = true;
                    for (std::size_t k = 1; k <= 6 && found; ++k) {
                        found = FoldCase(Before(d, i, k)) ==
                                static_cast<unsigned char>("mailto"[6 - k]);
                    }
                    if (found) {
                        mailto_ = true;
                        break;
                    }
                }
                ++i;
            }
        }
        capture_.Append(d, n);
        // Keep the capture's last bytes for the tests that look across parts.
        if (n >= history_.size()) {
            std::memcpy(history_.data(), d + n - history_.size(), history_.size());
            historyLength_ = history_.size();
        } else {
            const std::size_t keep = std::min(historyLength_, history_.size() - n);
            std::memmove(history_.data(), history_.data() + historyLength_ - keep, keep);
            std::memcpy(history_.data() + keep, d, n);
            historyLength_ = keep + n;
        }
    }

    bool EndsWithLinkEndSoFar() const {
        return historyLength_ >= 4 && history_[historyLength_ - 4] == '<' &&
               history_[historyLength_ - 3] == '/' &&
               FoldCase(history_[historyLength_ - 2]) == 'a' && history_[historyLength_ - 1] == '>';
    }

    // The first i < n at which d[i] completes "</a>" with the bytes before it.
    std::size_t FindLinkEnd(const char* d, std::size_t n) const {
        std::size_t i = 0;
        while (i < n) {
            const void* hit = std::memchr(d + i, '>', n - i);
            if (hit == nullptr) {
                return kNone;
            }
            i = static_cast<std::size_t>(static_cast<const char*>(hit) - d);
            if (HasBefore(i, 3) && Before(d, i, 3) == '<' && Before(d, i, 2) == '/' &&
                FoldCase(Before(d, i, 1)) == 'a') {
                return i;
            }
            ++i;
        }
        return kNone;
    }

    void WriteCapture(bool encoded) {
        if (encoded) {
            out_.Write(kUnescapeScriptOpen);
        }
        const auto put = [&](std::string_view part) {
            if (encoded) {
                WriteUnescapeScriptBytes(part, out_, state_.skip128Flag);
            } else {
                out_.Write(part);
            }
        };
        capture_.ForEachPiece(put);
        capture_.Clear();
        if (encoded) {
            out_.Write(kUnescapeScriptClose);
        }
    }

    // The bytes left (fewer than L) and the whole-page script closed; no row is tested here.
    void EndOfPass(const unsigned char* d, std::size_t left) {
        std::size_t from = 0;
        WritePlain(d, from, left);
        temp_.Skip(left);
        if (wholePage_ && scriptOpen_) {
            CloseScript();
        }
        done_ = true;
    }

    void OpenScript() {
        out_.Write(kUnescapeScriptOpen);
        scriptOpen_ = true;
    }

    void CloseScript() {
        out_.Write(kUnescapeScriptClose);
        scriptOpen_ = false;
    }

    ByteReader& temp_;
    ByteWriter& out_;
    const ProtectionOptions& options_;
    TransformState& state_;
    const bool wholePage_;
    const bool allLinks_;

    std::size_t length_ = kMinWindow;
    std::size_t lookahead_ = kMinWindow + 9;
    std::vector<Row> rows_;
    std::array<bool, 256> firstBytes_{};
    // The searches: where a row, a style sheet or a charset declaration may begin; the end of a
    // style sheet; "<script" and "</script>"; a link's "</a>"; "mailto:".
    PrefixSet candidates_;
    PrefixSet styleEnd_;
    PrefixSet scriptTags_;
    PrefixSet linkEnd_;
    PrefixSet mailtoStart_;
    bool scriptFlag_ = false;
    bool styleFlag_ = false;
    std::uint64_t metaScannedUntil_ = 0;
    bool scriptOpen_ = false;
    bool done_ = false;

    // The next occurrence found ahead (found), or none before end.
    struct OccurrenceCache {
        bool valid = false;
        bool found = false;
        std::uint64_t at = 0;
        std::uint64_t eventFrom = 0;
        std::uint64_t end = 0;
    } cache_;

    // The capture that did not lie whole in the reader's buffer; past kHeldCaptureLimit bytes it
    // goes on in a file with no name.
    HeldBytes capture_{kHeldCaptureLimit, state_.spillFolder,
                       TemporaryFileLabel(state_.spillFolder)};
    std::array<unsigned char, 8> history_{};
    std::size_t historyLength_ = 0;
    bool mailto_ = false;
};

}  // namespace

void RunEncodingPass(ByteReader& temp, ByteWriter& output, const ProtectionOptions& options,
                     TransformState& state) {
    FastPass(temp, output, options, state).Run();
}

}  // namespace veil::engine
