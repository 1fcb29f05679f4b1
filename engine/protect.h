#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/io.h"

// The page transformer: one HTML file into its protected form.
//
// Reads: the page at inputPath, once, as bytes; no character-set conversion, and every byte that
//   no rule touches reaches the output unchanged (zero bytes included).
// Writes: pass 1 copies the page with the top additions (comments, frame breaker) before it, the
//   meta lines after its head tag and the body scripts after its body tag; pass 2
//   (engine/encoding_pass.h) copies what pass 1 gives into the output, encoding e-mail links, all
//   links or the whole page as unescape scripts; "\r\n" and the tail scripts follow. Pass 1 is
//   no separate run: pass 2 pulls its bytes through memory as it reads, one buffer-full at a time,
//   and the page after the body tag's additions goes from the input straight into pass 2's
//   buffer. No temporary file is made for an ordinary page; only a look-ahead or a link capture
//   that outgrows its memory bound (1 MiB each) goes on in a file with no name beside the output
//   (or, where the file system has none, one whose hidden name is removed as soon as it is made).
//   The reference form keeps the plain order: pass 1 whole, then pass 2 from it; being only for
//   checking, it holds pass 1 in memory however long the page.
//   A page that begins with a UTF-8 byte-order mark keeps it as its first three bytes, before
//   every addition. The output is written beside its target and put in its place only when
//   complete, with the target's permission bits (ReplacingFile); so outputPath may name the
//   input, a failure leaves the target as it was, and a killed run leaves nothing behind where
//   the file system has unnamed files. The texts of the options are written so that the script
//   string or comment they stand in reads back as the same characters (see the additions in
//   protect.cpp); a text that needs no escaping there is written as it is.
// Refused, before anything is written: an input that is not a regular file (a pipe, a device,
//   a folder), and a target that exists but is not a regular file or that the user may not write.
// State: each call seeds the generator from the clock (SeedFromClock) and then draws from it;
//   nothing else survives a call. skip128Flag and insideScript live in a TransformState for one
//   call. Two calls in the same second with the same page and options give identical bytes.
//   Nothing is shared through the file system, so protections in other processes may run at the
//   same time, in the same folder too; calls in one process must not overlap, since they share
//   the generator.
// Bounds: streams go through buffers of bufferSize bytes; the page is never read into memory as a
//   whole. The look-ahead window of pass 2 holds at most 19 bytes (the longest start tag a table
//   row can hold). The link capture holds the window, the link's start tag up to its ">" and at
//   most 10,240 further bytes looking for "</a>": a link longer than that is left plain rather
//   than grown without end. The start tag itself has no bound of its own, since a long address
//   (a data: link) must not be cut; but at most kHeldCaptureLimit (1 MiB) of a capture is held
//   in memory: the rest of a longer one (a "<a " that no ">" closes, say) goes to the file with no
//   name and is read back from it when it is written. A meta element is looked at whole before
//   it is written, held likewise. So memory stays bounded whatever the page.
// Errors: EngineError naming the file and the reason, when a file cannot be opened, created,
//   read, written or closed.
namespace veil::engine {

// What pass 2 encodes. Stored as the integer CrType; any value other than 1 and 2 acts as
// ctEmailLinks, so the type keeps whatever integer it was given.
enum class CryptType : std::int32_t {
    ctEmailLinks = 0,
    ctAllLinks = 1,
    ctWholePage = 2,
};

// One row of tags to skip: fixed 20-byte fields, at most 19 characters and a zero byte each.
struct TagPair {
    static constexpr std::size_t kFieldSize = 20;
    std::array<char, kFieldSize> openTag{};
    std::array<char, kFieldSize> closeTag{};

    // The text up to the field's first zero byte (at most 19 characters).
    std::string_view Open() const { return FieldText(openTag); }
    std::string_view Close() const { return FieldText(closeTag); }
    // Stores both tags, each cut to 19 characters.
    void Set(std::string_view open, std::string_view close);

private:
    static std::string_view FieldText(const std::array<char, kFieldSize>& field) {
        std::size_t length = 0;
        while (length < kFieldSize - 1 && field[length] != '\0') {
            ++length;
        }
        return std::string_view(field.data(), length);
    }
};

inline constexpr std::size_t kTagPairRows = 20;
using TagPairTable = std::array<TagPair, kTagPairRows>;

// The end tag of row 0 that ordinary pages never contain.
inline constexpr std::string_view kNoCloseTag = "</~N0>";

// The start of the signature comment at the top of every protected page.
inline constexpr std::string_view kProtectedMarker = "<!-- Powered by Quorvane Veilmark Pro";

// The 20 options of one transformation, in their fixed order. A text option that is switched off
// is std::nullopt; an empty text still writes its addition.
struct ProtectionOptions {
    std::optional<std::string> copyText;
    bool disCache = false;
    bool expired = false;
    bool disRobots = false;
    bool revisit = false;
    bool killFrames = false;
    bool sign = false;
    std::optional<std::string> rMouseText;
    std::optional<std::string> disOffUrl;
    CryptType crType = CryptType::ctEmailLinks;
    bool crHead = false;
    bool skip128 = false;
    bool ie6ImageToolbar = false;
    bool disSelect = false;
    std::optional<std::string> emptyLinesText;
    TagPairTable tagPairs{};
    std::optional<std::string> stBarText;
    std::int32_t stBarWidth = 0;
    std::int32_t stBarSpeed = 0;
    bool disPrint = false;
};

// The state that the steps of one transformation share.
struct TransformState {
    // From ProtectionOptions::skip128: bytes 128 to 255 are never escaped.
    bool skip128Flag = false;
    // Set by CopyThroughPattern after "<scri", cleared after "</scr"; read around the search for
    // the body tag, so that a "<body" written by a script is passed over.
    bool insideScript = false;
    // Kept only by the encoding pass's searches for the body and html tags: set after a "<!--"
    // outside a script, cleared after "-->", so that a tag in a comment is passed over.
    bool insideComment = false;
    // Where bytes that outgrow their memory bound go, in a file with no name (empty: the current
    // folder).
    std::string spillFolder;
};

// Rows 0 and 1 as every caller fills them ("</body" / NoCloseTag, "<a " / ">"), the rest empty.
TagPairTable DefaultTagPairTable();

// Rewrites the page at inputPath into its protected form at outputPath (which may name the
// input). Raises EngineError, naming the file and the reason, when a file cannot be opened, read,
// written or closed; the target is then left as it was.
void ProtectHtmlFile(const std::string& inputPath, const std::string& outputPath,
                     const ProtectionOptions& options);

// The same with streams buffered by bufferSize bytes (tests use 1 and 7 to shake every buffer
// boundary; the output does not depend on it).
void ProtectHtmlFile(const std::string& inputPath, const std::string& outputPath,
                     const ProtectionOptions& options, std::size_t bufferSize);

// The reference form: the plain, step-by-step copy and encoding pass (CopyThroughPatternReference,
// RunEncodingPassReference), which the fast one is compared against; same output, same draws.
void ProtectHtmlFileReference(const std::string& inputPath, const std::string& outputPath,
                              const ProtectionOptions& options,
                              std::size_t bufferSize = kDefaultBufferSize);

// The transformation between two streams, which ProtectHtmlFile runs between the page's file and
// its new one (and checks run on bytes in memory): the page from input's first byte on, the
// protected page written to output, which is neither flushed nor closed. Seeds the generator as
// ProtectHtmlFile does; what outgrows memory goes to files with no name in spillFolder (empty:
// the current folder), as ProtectHtmlFile puts them beside the output.
void ProtectHtmlStream(ByteReader& input, ByteWriter& output, const ProtectionOptions& options,
                       std::size_t bufferSize, const std::string& spillFolder);
void ProtectHtmlStreamReference(ByteReader& input, ByteWriter& output,
                                const ProtectionOptions& options, std::size_t bufferSize,
                                const std::string& spillFolder);

// Copies bytes from input to output up to and including the first occurrence of pattern (letters
// A to Z in either case), or to the end of the input; a match needs bytes read by this call. On
// the way, with a pattern of 5 or more bytes, a window of the last pattern-length bytes that
// begins with "<scri" sets insideScript and one that begins with "</scr" clears it. An empty
// pattern copies nothing. Whether the input ran out shows in input.Exhausted().
void CopyThroughPattern(std::string_view pattern, ByteReader& input, ByteWriter& output,
                        bool& insideScript);

// The same, byte by byte as the rules read; the reference transformer uses it.
void CopyThroughPatternReference(std::string_view pattern, ByteReader& input, ByteWriter& output,
                                 bool& insideScript);

// The copy that also knows comments, for the encoding pass's searches for the body and html tags
// (a conditional comment for old browsers often holds a second body or html tag). With a pattern
// of 5 or more bytes, each window is looked at as it begins: inside a comment only a "-->" counts,
// which ends it; elsewhere "<scri" sets insideScript and "</scr" clears it as above, and outside a
// script a "<!--" sets insideComment. So a script in a comment is no script, and a "<!--" in a
// script string no comment.
void CopyThroughPattern(std::string_view pattern, ByteReader& input, ByteWriter& output,
                        bool& insideScript, bool& insideComment);
void CopyThroughPatternReference(std::string_view pattern, ByteReader& input, ByteWriter& output,
                                 bool& insideScript, bool& insideComment);

// The ASCII letters A to Z folded onto a to z; every other byte unchanged.
inline unsigned char FoldCase(unsigned char byte) {
    return (byte >= 'A' && byte <= 'Z') ? static_cast<unsigned char>(byte + ('a' - 'A')) : byte;
}

}  // namespace veil::engine
