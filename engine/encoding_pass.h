#pragma once

#include <cstddef>

#include "engine/io.h"
#include "engine/protect.h"

// The encoding pass: pass 2 of ProtectHtmlFile, from what pass 1 writes to the output.
//
// Reads pass 1's bytes once, from the first (ProtectHtmlFile hands them over through memory, the
// reference form through a file with no name). Copies the start of the page unchanged up
// to and including the body tag (or the html tag with crHead), passing over such tags in scripts
// and comments, then walks the rest through a look-ahead window of L bytes, L being the larger of
// 9 (room for "</script>") and the longest start tag of the table (so at most 19). While the
// window shows a script, or lies in a style sheet's text, rows are not tested. A style sheet
// begins at a "<style" that stands outside scripts and comments, as the searches for the body tag
// read them, and ends at its end tag whatever else is on; its text starts nothing ("<script",
// "<!--" and "-->" there are text), and what the window saw of it ahead is taken back from the
// script flag, so the length of the rows never changes where it ends. Otherwise the first
// matching row acts: "</body" (and "</html") closes the whole-page script and writes the
// signature; "<a " captures a link and writes it as an unescape script when it holds "mailto:"
// (every link with ctAllLinks); any other row is copied plain through its end tag. In a comment
// (read as the searches for the body tag read one) no row is a tag pair, the closing rows
// included: its bytes are the comment's, encoded with it in whole-page mode, since a pair copied
// plain there would leave a written "<!--" open before it. A link there is captured only when its
// "</a>" comes before the comment's "-->" (looked at ahead, as a meta element is); otherwise, and
// when its capture would be capped, its bytes are the comment's too. With
// ctWholePage everything else is one unescape script, byte by byte, except a meta element that
// declares the character set outside a comment: the browser must read it plain, so it is copied
// through its ">", in the body as well when the head is not encoded (a body may declare its code
// page, and the browser still takes it there). One in a comment declares nothing and is encoded
// with the comment: copied plain, it would stand after a written "<!--", and the browser would
// read the rest of the page as that comment's text.
//
// State, for one pass only: the window, the script flag and where it last changed, the page's
// contexts (style sheet, script, comment), whether the whole-page script is open, how far meta
// elements have been read, and the link capture (the window, the start tag up to ">", and at
// most 10,240 bytes more), of which at most kHeldCaptureLimit bytes are held in memory. A meta
// element is looked at ahead in pieces of 4 KiB, whatever its length, and each byte of the page
// is looked at so at most once (the reader holds what it has looked at until it is read, beyond
// kLookAheadMemoryLimit in a file with no name). Zero bytes count like any other byte, in the
// window tests and in the capture.
namespace veil::engine {

// The signature written before the closing body tag when ProtectionOptions::sign is on.
std::string SignatureHtml();

// The longest link capture looks this many bytes past the ">" of the link's start tag for "</a>".
inline constexpr std::size_t kLinkCaptureLimit = 10240;

// At most this many bytes of one link capture are held in memory; the rest of a longer capture (a
// "<a " whose ">" comes late or never) goes to a file with no name beside the output
// (TransformState::spillFolder), made only then, and is read back from it when it is written.
inline constexpr std::size_t kHeldCaptureLimit = 1024 * 1024;

// The pass that ProtectHtmlFile runs: the same output and the same draws, in the same order, as
// RunEncodingPassReference, found by jumping over the stretches where the window can neither
// match a row nor change the script flag, and writing them in one piece.
void RunEncodingPass(ByteReader& temp, ByteWriter& output, const ProtectionOptions& options,
                     TransformState& state);

// The plain, step-by-step pass, written to read like the rules it follows. The output does not
// depend on the streams' buffer sizes.
void RunEncodingPassReference(ByteReader& temp, ByteWriter& output,
                              const ProtectionOptions& options, TransformState& state);

}  // namespace veil::engine
