#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/encoding_pass.h"
#include "engine/io.h"
#include "engine/protect.h"

// The steps that the encoding pass and its reference form share: the window's tests, the copy of
// the start of the page and the scan of a meta element.
namespace veil::engine::encoding_steps {

inline constexpr std::size_t kMinWindow = 9;  // "</script>"
inline constexpr std::size_t kMaxWindow = TagPair::kFieldSize - 1;

// True when haystack, with its letters A to Z folded, contains lowerNeedle (already lower case).
inline bool ContainsFolded(std::string_view haystack, std::string_view lowerNeedle) {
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
inline bool EndsWithLinkEnd(std::string_view capture) {
    const std::size_t n = capture.size();
    return n >= 4 && capture[n - 4] == '<' && capture[n - 3] == '/' &&
           FoldCase(static_cast<unsigned char>(capture[n - 2])) == 'a' && capture[n - 1] == '>';
}

inline bool StartsWithFolded(const unsigned char* at, std::string_view lowerText) {
    for (std::size_t i = 0; i < lowerText.size(); ++i) {
        if (FoldCase(at[i]) != static_cast<unsigned char>(lowerText[i])) {
            return false;
        }
    }
    return true;
}

// The bytes that may follow a tag's name: white space, "/" or ">".
inline bool EndsTagName(unsigned char byte) {
    return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\f' || byte == '\r' ||
           byte == '/' || byte == '>';
}

// The window begins with the tag lowerName (for example "<style" or "</style"), and not with a
// longer name. The window holds at least 9 bytes, so the byte after the name is in it.
inline bool StartsWithTag(const unsigned char* window, std::string_view lowerName) {
    return StartsWithFolded(window, lowerName) && EndsTagName(window[lowerName.size()]);
}

// Scripts and comments as the searches for the body and html tags read them, moved by what a place
// of the page begins with: in a comment only "-->" counts, which ends it; elsewhere scriptStart
// starts a script and scriptEnd ends it, and outside a script "<!--" starts a comment. So a script
// in a comment is no script, and a "<!--" in a script string no comment.
inline void MoveScriptAndComment(const unsigned char* at, std::string_view scriptStart,
                                 std::string_view scriptEnd, bool& insideScript,
                                 bool& insideComment) {
    if (insideComment) {
        insideComment = !StartsWithFolded(at, "-->");
    } else if (StartsWithFolded(at, scriptStart)) {
        insideScript = true;
    } else if (StartsWithFolded(at, scriptEnd)) {
        insideScript = false;
    } else if (!insideScript && StartsWithFolded(at, "<!--")) {
        insideComment = true;
    }
}

// The script flag of the pass: a window that holds "<script" turns it on, then one that holds
// "</script>" turns it off. It also keeps where it last changed, so that a style sheet can take
// back what the windows saw ahead of its text.
class ScriptFlag {
public:
    bool On() const { return on_; }

    // The window of `length` bytes at file offset `at`.
    void Update(const unsigned char* window, std::size_t length, std::uint64_t at) {
        const std::string_view w(reinterpret_cast<const char*>(window), length);
        const bool before = on_;
        if (ContainsFolded(w, "<script")) {
            on_ = true;
        }
        if (ContainsFolded(w, "</script>")) {
            on_ = false;
        }
        if (on_ != before) {
            changedAt_ = at;
            before_ = before;
        }
    }

    // A style sheet begins with the window at `at`. Its text starts at least 7 bytes on ("<style"
    // and one more), so a whole "<script" or "</script>" in it is first held by the window at
    // at + 14 - length. No window from there on can hold one that stands before the style sheet
    // (it would overlap its "<"), and at most one fits: a change made there is taken back.
    void StyleBeginsAt(std::uint64_t at, std::size_t length) {
        if (changedAt_ != kNever && changedAt_ + length >= at + 14) {
            on_ = before_;
            changedAt_ = kNever;
        }
    }

private:
    static constexpr std::uint64_t kNever = UINT64_MAX;
    bool on_ = false;
    bool before_ = false;
    std::uint64_t changedAt_ = kNever;
};

// Where the walk stands in the page's own markup, read as the searches for the body and html tags
// read it: a "<script" starts a script and "</script>" ends it; outside a script a "<!--" starts
// a comment, in which only "-->" counts. A "<style" starts a style sheet only outside both. The
// text of a style sheet is text: "<script", "<!--" and "-->" start nothing there, and the end tag
// of the style sheet ends it whatever else is on. No row is tested in a style sheet's text.
//
// The contexts move with the windows that take the plain step (no row acted on them), by what each
// window begins with, so that no look-ahead and no row's length changes them; the bytes that a row
// or a link capture copies are not looked at, as the script flag does not look at them either.
class PageContexts {
public:
    // True while the window lies in a style sheet's text: it takes the plain step. A window that
    // begins with the style sheet's end tag is outside it.
    bool InStyleText(const unsigned char* window) {
        if (style_ && StartsWithTag(window, "</style")) {
            style_ = false;
        }
        return style_;
    }

    // True when a style sheet begins with the window of `length` bytes at file offset `at`; what
    // the windows saw ahead of its text is taken back from the script flag.
    bool StyleBeginsAt(const unsigned char* window, std::size_t length, std::uint64_t at,
                       ScriptFlag& scriptFlag) const {
        if (style_ || script_ || comment_ || !StartsWithTag(window, "<style")) {
            return false;
        }
        scriptFlag.StyleBeginsAt(at, length);
        return true;
    }

    // The window takes the plain step; styleBegins as StyleBeginsAt gave it for this window.
    void PlainStepAt(const unsigned char* window, bool styleBegins) {
        if (styleBegins) {
            style_ = true;
        } else {
            MoveScriptAndComment(window, "<script", "</script>", script_, comment_);
        }
    }

    bool InStyle() const { return style_; }
    bool InScript() const { return script_; }
    bool InComment() const { return comment_; }

private:
    bool style_ = false;
    bool script_ = false;
    bool comment_ = false;
};

// Everything before the encoding starts is copied unchanged: up to the page's body tag, or its
// html tag with the head encoded. A tag that a script writes, or one in a comment (a conditional
// comment for old browsers, say), is passed over.
using CommentAwareCopy = void (*)(std::string_view, ByteReader&, ByteWriter&, bool&, bool&);
inline void CopyStartOfPage(ByteReader& temp, ByteWriter& out, const ProtectionOptions& options,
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

// Feeds scan the bytes `known`, then those ahead in the file from offset `after` on, in pieces of
// 4 KiB without consuming them, until it asks for no more or the file ends.
template <typename Scan>
typename Scan::Result FeedAhead(Scan& scan, std::string_view known, ByteReader& file,
                                std::uint64_t after) {
    auto result = scan.Feed(reinterpret_cast<const unsigned char*>(known.data()), known.size());
    std::array<char, 4096> part;
    while (result == Scan::Result::kMore) {
        const std::size_t got = file.PeekAt(after, part.data(), part.size());
        if (got == 0) {
            break;
        }
        after += got;
        result = scan.Feed(reinterpret_cast<const unsigned char*>(part.data()), got);
    }
    return result;
}

// Scans the element that begins with "<meta" at the window: `known` holds its first bytes (the
// window or more), the rest is looked at ahead in the file from offset `after` on, without
// consuming it.
inline MetaElement ScanMetaElement(std::string_view known, ByteReader& file, std::uint64_t after) {
    MetaCharsetScan scan;
    const MetaCharsetScan::Result result = FeedAhead(scan, known.substr(5), file, after);
    return MetaElement{result, scan.Length(), scan.DeclaresCharset()};
}

// A link whose window lies in a comment is captured only when its capture, read as the pass reads
// it (the window, the start tag through its ">", then up to the limit for "</a>"), ends before the
// comment's "-->". Otherwise its bytes are the comment's own: captured, the script that writes it
// would stand in the comment with the comment's end in its string, and the browser would read the
// rest of the page as the comment's text. A capture that would be capped ends no link either.
class CommentedLinkScan {
public:
    enum class Result { kMore, kCaptured, kLeft };

    explicit CommentedLinkScan(std::size_t windowLength) : windowLeft_(windowLength) {}

    // Feeds the bytes from the window on; kMore asks for more, and at the end of the file the
    // link is left (its capture would be capped).
    Result Feed(const unsigned char* bytes, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            const Result result = Step(bytes[i]);
            if (result != Result::kMore) {
                return result;
            }
        }
        return Result::kMore;
    }

private:
    Result Step(unsigned char b) {
        const bool closes = b == '>';
        if (closes && last_[1] == '-' && last_[2] == '-') {
            return Result::kLeft;
        }
        const bool linkEnd =
            closes && last_[0] == '<' && last_[1] == '/' && FoldCase(last_[2]) == 'a';
        last_ = {last_[1], last_[2], b};
        if (windowLeft_ > 0) {
            --windowLeft_;  // the start tag's ">" is looked for after the window
            return Result::kMore;
        }
        if (!inText_) {
            inText_ = closes;
            return linkEnd ? Result::kCaptured : Result::kMore;
        }
        ++read_;
        if (linkEnd) {
            return Result::kCaptured;
        }
        return read_ == kLinkCaptureLimit ? Result::kLeft : Result::kMore;
    }

    std::size_t windowLeft_;
    std::array<unsigned char, 3> last_{};
    bool inText_ = false;
    std::size_t read_ = 0;
};

// Whether the link at the window, which lies in a comment, is captured: `known` holds the bytes
// from the window on, the rest is looked at ahead in the file from offset `after` on.
inline bool CommentedLinkIsCaptured(std::string_view known, std::size_t windowLength,
                                    ByteReader& file, std::uint64_t after) {
    CommentedLinkScan scan(windowLength);
    return FeedAhead(scan, known, file, after) == CommentedLinkScan::Result::kCaptured;
}

}  // namespace veil::engine::encoding_steps
