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

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
        CopyStartOfPage();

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
            const Outcome outcome = scriptFlag_ ? PlainStep() : TestRows();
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

    // Everything before the encoding starts stays as it is.
    void CopyStartOfPage() {
        if (options_.crHead) {
            CopyThroughPatternReference("<html", temp_, out_, state_.insideScript);
            CopyThroughPatternReference(">", temp_, out_, state_.insideScript);
            return;
        }
        state_.insideScript = false;
        do {
            CopyThroughPatternReference("<body", temp_, out_, state_.insideScript);
        } while (state_.insideScript && !temp_.Exhausted());
        CopyThroughPatternReference(">", temp_, out_, state_.insideScript);
    }

    std::size_t WindowLength() const {
        std::size_t length = kMinWindow;
        for (const TagPair& row : options_.tagPairs) {
            length = std::max(length, row.Open().size());
        }
        return std::min(length, kMaxWindow);
    }

    std::string_view Window() const { return std::string_view(window_.data(), length_); }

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
            return PlainStep();
        }
        const std::string_view open = row->Open();
        if (open == "<a ") {
            // In whole-page mode a link is page text like any other.
            return wholePage_ ? PlainStep() : CaptureLink();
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
    bool scriptOpen_ = false;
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

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// The first place in [from, end) that holds byte, or kNone. The gaps between tags are short, so an
// inline scan sixteen bytes at a time beats a call of memchr.
inline std::size_t FindByte(const unsigned char* d, std::size_t from, std::size_t end,
                            unsigned char byte) {
#if defined(__SSE2__)
    const __m128i needle = _mm_set1_epi8(static_cast<char>(byte));
    for (; from + 16 <= end; from += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + from));
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, needle)));
        if (mask != 0) {
            return from + static_cast<std::size_t>(__builtin_ctz(mask));
        }
    }
#endif
    for (; from < end; ++from) {
        if (d[from] == byte) {
            return from;
        }
    }
    return kNone;
}

inline std::size_t FindByte(const char* d, std::size_t from, std::size_t end, char byte) {
    return FindByte(reinterpret_cast<const unsigned char*>(d), from, end,
                    static_cast<unsigned char>(byte));
}

bool StartsWithFolded(const unsigned char* at, std::string_view lowerText) {
    for (std::size_t i = 0; i < lowerText.size(); ++i) {
        if (FoldCase(at[i]) != static_cast<unsigned char>(lowerText[i])) {
            return false;
        }
    }
    return true;
}

// The pass on the reader's buffer. Its model: the window is always the next L unread bytes of the
// temporary file (after a capped link, L spaces put back in front of them). A cycle at window
// position x can only do something other than a plain step when
//   - the script flag can change: the window holds a whole "<script" or "</script>"; for such an
//     occurrence at t that is the cycles t + 7 - L to t (t + 9 - L to t), or
//   - the flag is off and the window's first byte is the first byte of a row's start tag.
// Every other cycle writes one byte and moves on, so the stretches between such places are written
// in one piece (escaped in one run with ctWholePage).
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
        CopyStartOfPage();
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

    void CopyStartOfPage() {
        if (options_.crHead) {
            CopyThroughPattern("<html", temp_, out_, state_.insideScript);
            CopyThroughPattern(">", temp_, out_, state_.insideScript);
            return;
        }
        state_.insideScript = false;
        do {
            CopyThroughPattern("<body", temp_, out_, state_.insideScript);
        } while (state_.insideScript && !temp_.Exhausted());
        CopyThroughPattern(">", temp_, out_, state_.insideScript);
    }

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
        std::size_t count = 0;
        for (std::size_t b = 0; b < firstBytes_.size(); ++b) {
            if (firstBytes_[b]) {
                ++count;
                onlyFirstByte_ = static_cast<int>(b);
            }
        }
        if (count != 1) {
            onlyFirstByte_ = -1;
        }
        anyRow_ = count > 0;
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
                    candidate = FindCandidate(d, x, places);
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
            const Row* row = scriptFlag_ ? nullptr : MatchingRow(d + x);
            if (row == nullptr || (row->kind == RowKind::kLink && wholePage_)) {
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
        std::size_t t = start;
        while (t < end) {
            const void* hit = std::memchr(d + t, '<', end - t);
            if (hit == nullptr) {
                break;
            }
            t = static_cast<std::size_t>(static_cast<const unsigned char*>(hit) - d);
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

    std::size_t FindCandidate(const unsigned char* d, std::size_t from, std::size_t end) const {
        if (!anyRow_) {
            return kNone;
        }
        if (onlyFirstByte_ >= 0) {
            return FindByte(d, from, end, static_cast<unsigned char>(onlyFirstByte_));
        }
        for (std::size_t i = from; i < end; ++i) {
            if (firstBytes_[d[i]]) {
                return i;
            }
        }
        return kNone;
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
        captureStart_ = temp_.Offset();
        captureLength_ = 0;
        capture_.clear();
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
            std::size_t i = tagEnd;
            for (;;) {
                const std::size_t gt = FindByte(d, i, tagEnd + reach, '>');
                if (gt == kNone) {
                    break;
                }
                i = gt + 1;
                if (endsWithLinkEnd(i)) {
                    break;
                }
            }
            if (!endsWithLinkEnd(i) || i > tagEnd + reach) {
                if (reach < kLinkCaptureLimit) {
                    return false;  // the buffer ends before the limit: read on
                }
                // Capped by the limit: written plain, L spaces after it.
                out_.Write(d, tagEnd + kLinkCaptureLimit);
                temp_.Skip(tagEnd + kLinkCaptureLimit);
                PutBackSpaces();
                return true;
            }
            end = i;
        }
        const std::string_view capture(d, end);
        if (allLinks_ || ContainsMailto(capture)) {
            out_.Write(kUnescapeScriptOpen);
            WriteUnescapeScriptBytes(capture, out_, state_.skip128Flag);
            out_.Write(kUnescapeScriptClose);
        } else {
            out_.Write(capture);
        }
        temp_.Skip(end);
        return true;
    }

    static bool ContainsMailto(std::string_view capture) {
        std::size_t i = 6;
        while (i < capture.size()) {
            i = FindByte(capture.data(), i, capture.size(), ':');
            if (i == kNone) {
                return false;
            }
            if (StartsWithFolded(reinterpret_cast<const unsigned char*>(capture.data()) + i - 6,
                                 "mailto")) {
                return true;
            }
            ++i;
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
        if (captureLength_ + n <= kHeldCaptureLimit) {
            capture_.append(d, n);
        } else if (captureLength_ <= kHeldCaptureLimit) {
            capture_.clear();  // from now on read back from the file
            capture_.shrink_to_fit();
        }
        captureLength_ += n;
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
        if (captureLength_ <= kHeldCaptureLimit) {
            put(capture_);
        } else {
            std::vector<char> part(kDefaultBufferSize);
            for (std::uint64_t done = 0; done < captureLength_;) {
                const std::size_t n = static_cast<std::size_t>(
                    std::min<std::uint64_t>(part.size(), captureLength_ - done));
                ReadRange(temp_.Descriptor(), temp_.Path(), captureStart_ + done, part.data(), n);
                put(std::string_view(part.data(), n));
                done += n;
            }
        }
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
    int onlyFirstByte_ = -1;
    bool anyRow_ = false;
    bool scriptFlag_ = false;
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

    std::string capture_;
    std::uint64_t captureStart_ = 0;
    std::uint64_t captureLength_ = 0;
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
