#pragma once

#include <string>
#include <string_view>

#include "engine/io.h"

// Script escaping: text hidden as a document.write(unescape('...')) call that the browser turns
// back into the text.
//
// Stream form (the encoding pass): WriteEscapedByte writes one byte's form, WriteUnescapeScript a
// whole text as one script. Text form (the clipboard tool): EscapeByteText and
// EncodeAsUnescapeScript. EncodeAsCharRefs is the clipboard tool's second encoding, numeric
// character references with the tags left readable.
//
// Random choices draw from Rng() (engine/random.h); nothing here seeds it, and nothing keeps state
// between calls apart from the generator. Bytes are never converted: a zero byte is a byte like any
// other (written as it is or escaped as %00).
namespace veil::engine {

inline constexpr std::string_view kUnescapeScriptOpen =
    "<script language=JavaScript>document.write(unescape('";
// Ends the JavaScript string and starts a new one joined to it.
inline constexpr std::string_view kUnescapeSplit = "'+'";
inline constexpr std::string_view kUnescapeScriptClose = "'))</script>";

// The form of a byte that is always escaped (LF, CR, >, <, \, %, @, '), or an empty view.
std::string_view FixedEscape(unsigned char byte);

// Writes one byte: unchanged when skip128Flag is on and the byte is 128 or more (no draw);
// its fixed escape when it has one (no draw); otherwise "%xx" (two lower-case hex digits) when a
// draw gives 76 or more, else unchanged.
void WriteEscapedByte(unsigned char byte, ByteWriter& output, bool skip128Flag);

// Writes one complete script holding every byte of text: the opening piece, each byte through
// WriteEscapedByte followed by a split when a second draw gives 96 or more, the closing piece.
// A split is never written after a byte of 128 or more, so a character of several bytes stays in
// one string piece; its draw is still made, so the sequence of draws does not change.
void WriteUnescapeScript(std::string_view text, ByteWriter& output, bool skip128Flag);

// WriteEscapedByte for every byte of a run, in order: the same bytes and the same draws, made
// faster by a table of the byte classes, a branch-free form choice, and the run's draws made in one
// batch (Random::DrawBytes) once the bytes that need one are counted.
void WriteEscapedBytes(std::string_view bytes, ByteWriter& output, bool skip128Flag);

// The inside of WriteUnescapeScript for a text that arrives in parts: each byte's form and its
// split, without the opening and closing pieces. Writing kUnescapeScriptOpen, this for each part
// in order and kUnescapeScriptClose gives exactly WriteUnescapeScript of the parts joined.
void WriteUnescapeScriptBytes(std::string_view bytes, ByteWriter& output, bool skip128Flag);

// The text form of one byte, as WriteEscapedByte, except that bytes 128 to 255 are always given
// unchanged, with no draw.
std::string EscapeByteText(unsigned char byte);

// The text form of one complete script over all bytes of text (splits as WriteUnescapeScript).
std::string EncodeAsUnescapeScript(std::string_view text);

// Text between tags and values of quoted attributes as "&#NN;" references; tag names, attribute
// names, equals signs, quotes and bytes 128 to 255 stay plain.
std::string EncodeAsCharRefs(std::string_view text);

}  // namespace veil::engine
