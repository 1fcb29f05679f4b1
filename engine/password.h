#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/io.h"

// Password pages: an HTML file turned into a page that shows only a password form.
//
// The page's own script checks the typed password against a check value and, when it is right,
// rebuilds the page text and writes it into the document. The page text is the input without its
// trailing control bytes, with the bytes 160 to 255 written as entity references; it is stored in
// the script XOR-combined with the password written twice and escaped so that only the characters
// 64 to 127 and three-digit octal escapes stand between the quotes.
//
// Reads: the input file, streamed in pieces of the buffer size (held whole only for a password
// shorter than two characters, refused unless the page has no text); besides the pieces, only a
// run of control bytes is held until a later byte shows it is not the content's end. Writes: the
// page, streamed through a ReplacingFile, so the target changes only when the page is complete
// and the output may name the input. State: none of its own; each call reseeds the process's
// generator from the clock and draws the page's two start values from it.
//
// The encoded text is made in the instruction set in use (engine/instruction_set.h): byte by byte
// in the scalar one; with SSE2 or AVX2 in steps of 8 KiB of page text, each combined with a key
// window and escaped in registers. Every set writes the same bytes. Besides the pieces, the vector
// forms hold one step of page text and the key: one period of it and a step more when it repeats
// within 64 KiB (every even length up to that, odd ones up to 361), else a step's worth.
namespace veil::engine {

// The page with its five slots: the encoded text ("%s"), the check value, the XOR start and the
// sum start (three "%d"), and an empty text ("%s"); "%%" stands for one "%". The maker's web host
// stands in the first comment; the fixed pieces around it hold 1038 characters.
const std::string& PasswordPageTemplate();

inline constexpr std::string_view kPasswordTooShortMessage =
    "The password must be at least 2 characters long.";
inline constexpr std::string_view kPasswordNotAsciiMessage =
    "The password may hold only ASCII characters.";

// The two start values of one page: sum start 5000 to 9999, XOR start 300000 to 499999.
struct PasswordPageStarts {
    std::int32_t sumStart = 5000;
    std::int32_t xorStart = 300000;
};

// Seeds the generator from the clock, then draws the sum start and the XOR start, in that order.
PasswordPageStarts DrawPasswordPageStarts();

// The value the page's script compares with: each password byte c (taken as a signed 8-bit value)
// at position i is XORed into the XOR start, shifted left by 8 bits when i is odd, and added to
// the sum start; the result is the XOR value plus the sum plus the password's length, in 32-bit
// wrap-around arithmetic.
std::int32_t PasswordCheckValue(std::string_view password, std::int32_t xorStart,
                                std::int32_t sumStart);

// The content without the bytes below 32 at its end; spaces and bytes from 128 on stay.
std::string_view TrimPageContent(std::string_view content);

// Bytes below 160 as they are, bytes 160 to 255 as their entity references.
std::string MapPageText(std::string_view content);

// One combined byte as it stands in the script's string: 64 to 127 as itself (the backslash
// doubled), every other byte as a backslash and exactly three octal digits.
void AppendScriptEscaped(std::string& out, unsigned char byte);

// Raises EngineError when the page could never be opened with this password: a password with
// bytes from 128 on (the browser checks code points, not signed bytes), or one shorter than two
// characters while there is page text to decode (the key needs a half length of at least 1).
void CheckPagePassword(std::string_view password, bool hasPageText);

// The page text (already trimmed and mapped) XOR-combined with the doubled password and escaped.
// Raises as CheckPagePassword does.
std::string EncodePageText(std::string_view pageText, std::string_view password);

// The whole password page for the content bytes of an HTML file. Raises as CheckPagePassword does.
std::string BuildPasswordPage(std::string_view content, std::string_view password,
                              const PasswordPageStarts& starts);

// Writes the password page of the file at inputPath to outputPath, which may name the input.
// Raises EngineError, naming the file and the reason, when the input cannot be read or the output
// cannot be written, and when the password is refused; the output is then left as it was.
// Streams go through buffers of bufferSize bytes (tests use tiny ones to cut the content at every
// place).
void PasswordProtectHtmlFile(const std::string& inputPath, const std::string& outputPath,
                             const std::string& password,
                             std::size_t bufferSize = kDefaultBufferSize);

}  // namespace veil::engine
