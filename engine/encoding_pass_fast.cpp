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

// The pass on the reader's buffer. Its model: the window is always the next L unread bytes of the
// temporary file (after a capped link, L spaces put back in front of them). A cycle at window
// position x can only do something other than a plain step when
//   - outside a style sheet, the script flag can change: the window holds a whole "<script" or
//     "</script>"; for such an occurrence at t that is the cycles t + 7 - L to t (t + 9 - L to t),
//     and the last of them, which begins with it, also moves the page's contexts; or
//   - the window begins like a row's start tag (its first four bytes, or all of a shorter one)
//     while the flag is off (in a comment, only a link's), like "<meta" outside comments with
//     ctWholePage, or like a context's start or end that may count where the walk stands:
//     "<style" and "<!--" outside comments, "-->" in one, and in a style sheet "</style", the
//     only thing that counts there.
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
        // Its first four bytes folded (fewer for a shorter one), and which of them it has.
        std::uint32_t head = 0;
        std::uint32_t headMask = 0;
    };

    // Four bytes, the letters A to Z folded to lower case, all at once.
    static std::uint32_t FoldedHead(const unsigned char* at) {
        std::uint32_t w;
        std::memcpy(&w, at, 4);
        const std::uint32_t low7 = w & 0x7f7f7f7fu;
        const std::uint32_t fromA = low7 + 0x3f3f3f3fu;  // top bit: 'A' or more
        const std::uint32_t pastZ = low7 + 0x25252525u;  // top bit: past 'Z'
        const std::uint32_t upper = fromA & ~pastZ & ~w & 0x80808080u;
        return w | upper >> 2;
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
            for (std::size_t i = 0; i < 4 && i < open.size(); ++i) {
                row.head |= std::uint32_t{row.lower[i]} << (8 * i);
                row.headMask |= std::uint32_t{0xff} << (8 * i);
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
        // counts, and in a comment only its end among the contexts, and a link among the rows.
        for (const Row& row : rows_) {
            // In whole-page mode a link row only takes the plain step.
            if (!(wholePage_ && row.kind == RowKind::kLink)) {
                AddPrefix(rowsOutside_, row.open);
                if (row.kind == RowKind::kLink) {
                    AddPrefix(rowsInComment_, row.open);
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
        CandidateSearches candidates(forms_);
        const std::uint64_t base = temp_.Offset();
        const auto knowOccurrence = [&] {
            if (!occurrenceKnown || (occurrence != kNone && occurrence < x)) {
                NextOccurrence(d, avail, base, x, scanEnd, occurrence, eventFrom);
                occurrenceKnown = true;
            }
        };

        while (x < places) {
            // The next cycle that holds a "<script" or "</script>" (a style sheet's text changes
            // no flag); a window that may act is looked for only before it.
            std::size_t next = places;
            if (!contexts_.InStyle()) {
                knowOccurrence();
                if (occurrence != kNone) {
                    next = std::min(std::max(x, eventFrom), places);
                }
            }
            if (const PrefixSet* set = CandidateSet(); set != nullptr && x < next) {
                next = candidates.Find(*set, d, x, next, avail);
            }
            x = next;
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
                // In a comment no row is a tag pair: its bytes are the comment's own.
                const bool inComment = contexts_.InComment();
                if (row != nullptr && inComment && row->kind != RowKind::kLink) {
                    row = nullptr;
                }
                if (row != nullptr && row->kind == RowKind::kLink && !wholePage_) {
                    // A link that lies whole in the stretch is written where it lies, and the
                    // walk goes on after it.
                    // One left as it is stays part of the plain stretch.
                    const LinkInBuffer link = inComment ? FindLinkInBuffer<true>(d + x, avail - x)
                                                        : FindLinkInBuffer<false>(d + x, avail - x);
                    if (link.kind == LinkInBuffer::Kind::kWhole) {
                        if (allLinks_ || link.mailto) {
                            WritePlain(d, written, x);
                            WriteLink(reinterpret_cast<const char*>(d) + x, link);
                            written = x + link.end;
                        }
                        x += link.end;
                        if (x < places) {
                            continue;
                        }
                        WritePlain(d, written, x);
                        temp_.Skip(x);
                        return;
                    }
                    // In a comment, a link that does not end before the comment does is the
                    // comment's text.
                    if (inComment && !CommentedLinkIsCaptured(link, d, avail, base, x)) {
                        row = nullptr;
                    }
                }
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

    // The searches of one stretch for windows that may act, one for each set: what a search found
    // stays good while the walk has not passed it, so that the set changing back and forth (the
    // script flag at every script of the page) never searches the same bytes twice.
    class CandidateSearches {
    public:
        explicit CandidateSearches(const ScanForms& forms) : findPrefix(forms.findPrefix) {}

        // The first place in [from, end) where a prefix of set begins, or end; the bytes before
        // limit may be read.
        std::size_t Find(const PrefixSet& set, const unsigned char* d, std::size_t from,
                         std::size_t end, std::size_t limit) {
            Search& search = SearchOf(set);
            if (search.set == &set && search.from <= from) {
                if (search.at != kNone && search.at >= from) {
                    return std::min(search.at, end);
                }
                if (search.at == kNone && search.to >= end) {
                    return end;
                }
                if (search.at == kNone && search.to > from) {
                    // None before search.to: the search goes on from there.
                    search.at = findPrefix(d, search.to, end, limit, set);
                    search.to = end;
                    return search.at == kNone ? end : search.at;
                }
            }
            search = Search{&set, from, end, findPrefix(d, from, end, limit, set)};
            return search.at == kNone ? end : search.at;
        }

    private:
        // The first match of set in [from, to) is at (kNone: none there).
        struct Search {
            const PrefixSet* set = nullptr;
            std::size_t from = 0;
            std::size_t to = 0;
            std::size_t at = kNone;
        };
        Search& SearchOf(const PrefixSet& set) {
            for (Search& search : searches_) {
                if (search.set == &set || search.set == nullptr) {
                    return search;
                }
            }
            return searches_.back();
        }

        std::size_t (*const findPrefix)(const unsigned char*, std::size_t, std::size_t, std::size_t,
                                        const PrefixSet&);
        std::array<Search, 5> searches_{};  // one for each set the pass looks for
    };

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
            t = forms_.findPrefix(d, t, last, avail, scriptTags_);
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
        const std::uint32_t head = FoldedHead(window);
        for (const Row& row : rows_) {
            if ((head & row.headMask) != row.head) {
                continue;
            }
            std::size_t i = 4;
            while (i < row.open.size() && row.lower[i] == FoldCase(window[i])) {
                ++i;
            }
            if (i >= row.open.size()) {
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

    // What a link capture finds in the bytes buffered from its window on.
    struct LinkInBuffer {
        enum class Kind {
            kReadOn,       // its end lies past the buffered bytes
            kCapped,       // no "</a>" within the limit: `end` bytes written plain, L spaces after
            kWhole,        // the capture is the `end` bytes from the window on
            kCommentEnds,  // asked in a comment: the comment's "-->" lies in what it would take
        };
        Kind kind = Kind::kReadOn;
        std::size_t end = 0;
        bool mailto = false;
    };

    // The common case: the whole capture already lies in the reader's buffer, d[0, avail). One walk
    // over its ">" and ":" bytes finds where the start tag ends (the first ">" after the window),
    // where "</a>" ends the link (after that ">", within the limit) and whether "mailto:" (letters
    // in either case) stands in it; for a link in a comment, also whether a "-->" comes first (a
    // form of its own, so that the links outside comments pay nothing for it).
    template <bool kInComment>
    LinkInBuffer FindLinkInBuffer(const unsigned char* d, std::size_t avail) const {
        LinkInBuffer link;
        std::size_t tagEnd = 0;        // 0 until the start tag's ">" is found
        std::size_t reachEnd = avail;  // no byte from here on belongs to the capture
        for (std::size_t block = 0; block < reachEnd; block += 64) {
            std::uint64_t marks;
            if (block + 64 <= avail) {
                marks = forms_.byteMask64(d + block, '>', ':');
            } else {
                std::array<unsigned char, 64> last{};
                std::memcpy(last.data(), d + block, avail - block);
                marks = forms_.byteMask64(last.data(), '>', ':');
            }
            const auto before = [&](std::size_t end) {
                return end - block >= 64 ? ~std::uint64_t{0}
                                         : (std::uint64_t{1} << (end - block)) - 1;
            };
            for (marks &= before(reachEnd); marks != 0; marks &= marks - 1) {
                const std::size_t i = block + static_cast<std::size_t>(__builtin_ctzll(marks));
                if (d[i] == ':') {
                    link.mailto = link.mailto || (i >= 6 && StartsWithFolded(d + i - 6, "mailto"));
                } else if (kInComment && d[i - 1] == '-' && d[i - 2] == '-') {
                    // The window begins with "<a ", so a ">" here has two bytes before it.
                    return {LinkInBuffer::Kind::kCommentEnds, i + 1, false};
                } else if (tagEnd == 0) {
                    if (i < length_) {
                        continue;  // the window's own: the start tag's end is looked for after it
                    }
                    tagEnd = i + 1;
                    if (EndsWithLinkEnd(
                            std::string_view(reinterpret_cast<const char*>(d), tagEnd))) {
                        return {LinkInBuffer::Kind::kWhole, tagEnd, link.mailto};
                    }
                    reachEnd = std::min(avail, tagEnd + kLinkCaptureLimit);
                    marks &= before(reachEnd);
                } else if (i >= tagEnd + 3 &&
                           EndsWithLinkEnd(
                               std::string_view(reinterpret_cast<const char*>(d), i + 1))) {
                    // A "</a>" begins after the start tag's ">", as that ">" ends no "</a>".
                    return {LinkInBuffer::Kind::kWhole, i + 1, link.mailto};
                }
            }
        }
        if (tagEnd != 0 && reachEnd - tagEnd == kLinkCaptureLimit) {
            return {LinkInBuffer::Kind::kCapped, reachEnd, false};
        }
        return link;
    }

    // Whether a link at x of the stretch, which lies in a comment and does not lie whole in the
    // buffer, is captured: not when the comment ends in it or it would be capped; when its end
    // lies past the buffered bytes, those ahead tell.
    bool CommentedLinkIsCaptured(const LinkInBuffer& link, const unsigned char* d,
                                 std::size_t avail, std::uint64_t base, std::size_t x) {
        if (link.kind != LinkInBuffer::Kind::kReadOn) {
            return false;
        }
        return encoding_steps::CommentedLinkIsCaptured(
            std::string_view(reinterpret_cast<const char*>(d) + x, avail - x), length_, temp_,
            base + avail);
    }

    // A whole capture, at d: as an unescape script when it holds "mailto:" (every link with
    // ctAllLinks), else unchanged.
    void WriteLink(const char* d, const LinkInBuffer& link) {
        const std::string_view capture(d, link.end);
        if (allLinks_ || link.mailto) {
            out_.Write(kUnescapeScriptOpen);
            WriteUnescapeScriptBytes(capture, out_, state_.skip128Flag);
            out_.Write(kUnescapeScriptClose);
        } else {
            out_.Write(capture);
        }
    }

    // The capture of a link whose window is at Peek(), when it lies in the buffer; false (nothing
    // consumed) when it reaches past the buffered bytes.
    bool CaptureLinkInBuffer() {
        // Whether a link in a comment acts is decided before it gets here.
        const LinkInBuffer link = FindLinkInBuffer<false>(
            reinterpret_cast<const unsigned char*>(temp_.Peek()), temp_.Buffered());
        switch (link.kind) {
            case LinkInBuffer::Kind::kReadOn:
            case LinkInBuffer::Kind::kCommentEnds:
                return false;
            case LinkInBuffer::Kind::kCapped:
                out_.Write(temp_.Peek(), link.end);
                temp_.Skip(link.end);
                PutBackSpaces();
                return true;
            case LinkInBuffer::Kind::kWhole:
                WriteLink(temp_.Peek(), link);
                temp_.Skip(link.end);
                return true;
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
    // flag is on; the end of a style sheet; "<script" and "</script>".
    PrefixSet rowsOutside_;
    PrefixSet rowsInComment_;
    PrefixSet contextStarts_;
    PrefixSet commentEnd_;
    PrefixSet styleEnd_;
    PrefixSet scriptTags_;
    const ScanForms forms_ = ActiveScanForms();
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
