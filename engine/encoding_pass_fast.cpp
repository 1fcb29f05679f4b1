// The fast encoding pass: the same output and draws as the reference pass, found by jumping
// over the stretches where nothing can happen.
#include "engine/encoding_pass.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/encoding_steps.h"
#include "engine/escape.h"
#include "engine/scan.h"

namespace veil::engine {

namespace {

using namespace encoding_steps;

constexpr std::size_t kNone = kNotFound;

// The first place in [from, end) that holds byte, or kNone; nothing past end is read.
std::size_t FindByte(const char* d, std::size_t from, std::size_t end, char byte) {
    return engine::FindByte(reinterpret_cast<const unsigned char*>(d), from, end, end,
                            static_cast<unsigned char>(byte));
}

// The pass on the reader's buffer. Its model: the window is always the next L unread bytes of the
// temporary file (after a capped link, L spaces put back in front of them). A cycle at window
// position x can only do something other than a plain step when
//   - outside a style sheet, the script flag can change: the window holds a whole "<script" or
//     "</script>"; for such an occurrence at t that is the cycles t + 7 - L to t (t + 9 - L to t),
//     and the last of them, which begins with it, also moves the page's contexts; or
//   - the window begins like a row's start tag (its first four bytes, or all of a shorter one)
//     while the flag is off, like "<meta" outside comments with ctWholePage, or like a context's
//     start or end that may count where the walk stands: "<style" and "<!--" outside comments,
//     "-->" in one, and in a style sheet "</style", the only thing that counts there.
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
        // Where the rows are tested, a window may also move the page's contexts or (in whole-page
        // mode) hold a charset declaration, whatever the rows; in a style sheet only its end tag
        // counts, and in a comment only its end among the contexts.
        for (PrefixSet* set : {&rowsOutside_, &rowsInComment_}) {
            for (const Row& row : rows_) {
                // In whole-page mode a link row only takes the plain step.
                if (!(wholePage_ && row.kind == RowKind::kLink)) {
                    AddPrefix(*set, row.open);
                }
            }
        }
        if (wholePage_) {
            AddPrefix(rowsOutside_, "<meta");
        }
        AddPrefix(rowsOutside_, "<style");
        AddPrefix(rowsOutside_, "<!--");
        AddPrefix(rowsInComment_, "-->");
        AddPrefix(contextStarts_, "<style");
        AddPrefix(contextStarts_, "<!--");
        AddPrefix(commentEnd_, "-->");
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
        bool occurrenceKnown = false;
        std::size_t candidate = kNone;
        const PrefixSet* candidateSet = nullptr;  // what candidate was searched for
        const std::uint64_t base = temp_.Offset();
        const auto knowOccurrence = [&] {
            if (!occurrenceKnown || (occurrence != kNone && occurrence < x)) {
                NextOccurrence(d, avail, base, x, scanEnd, occurrence, eventFrom);
                occurrenceKnown = true;
            }
        };

        while (x < places) {
            // A style sheet's text changes no flag.
            std::size_t next = places;
            if (!contexts_.InStyle()) {
                knowOccurrence();
                if (occurrence != kNone) {
                    next = std::max(x, eventFrom);
                }
            }
            if (const PrefixSet* set = CandidateSet()) {
                if (set != candidateSet || (candidate != kNone && candidate < x)) {
                    candidate = FindPrefix(d, x, places, avail, *set);
                    candidateSet = set;
                }
                if (candidate != kNone) {
                    next = std::min(next, candidate);
                }
            }
            x = std::min(next, places);
            if (x == places) {
                break;
            }

            // The cycle at x, as the reference takes it.
            if (contexts_.InStyleText(d + x)) {
                ++x;
                continue;
            }
            knowOccurrence();
            if (occurrence != kNone && x >= eventFrom && x <= occurrence) {
                scriptFlag_.Update(d + x, length_, base + x);
            }
            const bool styleBegins = contexts_.StyleBeginsAt(d + x, length_, base + x, scriptFlag_);
            if (!scriptFlag_.On()) {
                const Row* row = MatchingRow(d + x);
                if (row != nullptr && !(row->kind == RowKind::kLink && wholePage_)) {
                    // A row acts: what lies before its window is written, then the row works on
                    // the file.
                    WritePlain(d, written, x);
                    temp_.Skip(x);
                    Act(*row);
                    return;
                }
                if (wholePage_ && !contexts_.InComment() &&
                    CopyCharsetMeta(d, avail, base, x, written)) {
                    return;
                }
            }
            contexts_.PlainStepAt(d + x, styleBegins);
            ++x;  // the plain step
        }
        WritePlain(d, written, places);
        temp_.Skip(places);
    }

    // What the next window that may do more than a plain step begins with, beside the windows
    // that hold a "<script" or "</script>": none when only those can.
    const PrefixSet* CandidateSet() const {
        if (contexts_.InStyle()) {
            return &styleEnd_;
        }
        if (!scriptFlag_.On()) {
            return contexts_.InComment() ? &rowsInComment_ : &rowsOutside_;
        }
        if (contexts_.InComment()) {
            return &commentEnd_;
        }
        return contexts_.InScript() ? nullptr : &contextStarts_;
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

    // As the reference, on the window at x of the stretch when no row acts: a charset declaration
    // is copied plain (true: the stretch ends there).
    bool CopyCharsetMeta(const unsigned char* d, std::size_t avail, std::uint64_t base,
                         std::size_t x, std::size_t& written) {
        if (!StartsWithFolded(d + x, "<meta") || base + x < metaScannedUntil_) {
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
        if (!EndsWithLinkEnd(std::string_view(d, end))) {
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
        return EndsWithLinkEnd(
            std::string_view(reinterpret_cast<const char*>(history_.data()), historyLength_));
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
    // The searches: where a row, a context's start or end or a charset declaration may begin,
    // outside comments and in them; where a context may start or a comment end while the script
    // flag is on; the end of a style sheet; "<script" and "</script>"; a link's "</a>"; "mailto:".
    PrefixSet rowsOutside_;
    PrefixSet rowsInComment_;
    PrefixSet contextStarts_;
    PrefixSet commentEnd_;
    PrefixSet styleEnd_;
    PrefixSet scriptTags_;
    PrefixSet linkEnd_;
    PrefixSet mailtoStart_;
    ScriptFlag scriptFlag_;
    PageContexts contexts_;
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
