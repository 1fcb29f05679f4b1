// The reference encoding pass, step by step as the rules read it, and the signature.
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
#include "engine/maker.h"
#include "engine/scan.h"

namespace veil::engine {

namespace {

using namespace encoding_steps;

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
            const Outcome outcome = Cycle();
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

    // The offset in the file of the window's first byte.
    std::uint64_t WindowOffset() const { return temp_.Offset() - length_; }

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

    // One cycle on the window. A style sheet's text takes the plain step; elsewhere the rows are
    // tested while the script flag is off.
    Outcome Cycle() {
        if (contexts_.InStyleText(WindowBytes())) {
            return PlainStep();
        }
        scriptFlag_.Update(WindowBytes(), length_, WindowOffset());
        const bool styleBegins =
            contexts_.StyleBeginsAt(WindowBytes(), length_, WindowOffset(), scriptFlag_);
        if (!scriptFlag_.On()) {
            const TagPair* row = MatchingRow();
            // In whole-page mode a link is page text like any other.
            if (row != nullptr && !(wholePage_ && row->Open() == "<a ") && ActsHere(*row)) {
                return RowActs(*row);
            }
            // A charset declaration in a comment declares nothing, and copied plain it would
            // stand between a written "<!--" and its end: the browser would read the rest of the
            // page, scripts and all, as the comment's text.
            if (wholePage_ && !contexts_.InComment() && StartsWithFolded(WindowBytes(), "<meta")) {
                Outcome outcome;
                if (CopyCharsetMeta(outcome)) {
                    return outcome;
                }
            }
        }
        contexts_.PlainStepAt(WindowBytes(), styleBegins);
        return PlainStep();
    }

    // In a comment no row is a tag pair: its bytes are the comment's own, encoded with it where
    // the comment is encoded. Copied plain, a pair would end the script that wrote the comment's
    // "<!--", and the browser would read the rest of the page as the comment's text. A link there
    // is captured only when it ends before the comment does.
    bool ActsHere(const TagPair& row) {
        if (!contexts_.InComment()) {
            return true;
        }
        return row.Open() == "<a " &&
               CommentedLinkIsCaptured(Window(), length_, temp_, temp_.Offset());
    }

    Outcome RowActs(const TagPair& row) {
        const std::string_view open = row.Open();
        if (open == "<a ") {
            return CaptureLink();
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
        return CopyTagPair(row, closingRow);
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

    // The "<meta" element at the window, through its ">", written plain when it declares the
    // character set; false (nothing done) otherwise.
    bool CopyCharsetMeta(Outcome& outcome) {
        const std::uint64_t at = WindowOffset();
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
    ScriptFlag scriptFlag_;
    PageContexts contexts_;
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
