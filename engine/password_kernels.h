#pragma once

#include <cstddef>

// Inside the vector forms of a password page's encoded text (password.cpp): the page text is
// mapped in steps, each step is XOR-combined with a window of the key that lies together in
// memory, and every combined byte c is written as it stands in the script's string: 64 to 127 as
// itself, the backslash as two, any other byte as a backslash and three octal digits.
//
// Both forms build, in registers, the four bytes that each combined byte could be written as and
// keep of them as many as its class asks (1, 2 or 4). The SSE2 form (password.cpp) places those
// words one by one; the AVX2 form (password_avx2.cpp) places four bytes' words per shuffle. A
// block whose bytes all take one class (all plain, all escaped) is written in whole registers.
//
// No function here is inline: password_avx2.cpp is compiled for AVX2 and must share no inline
// code with the rest of the engine, which runs on every processor.
namespace veil::engine::password_detail {

// Bytes a form may write past the end of what it returns (its last register's spare lanes): a
// call for n bytes needs 4 n + kOutSlack bytes of room at out.
inline constexpr std::size_t kOutSlack = 32;

// Writes the escaped forms of text[i] ^ key[i] for i < n at out and returns the length written.
std::size_t MixAndEscapeSse2(const unsigned char* text, const unsigned char* key, std::size_t n,
                             char* out);
// The same with AVX2, 32 bytes per step; only for a processor that has AVX2.
std::size_t MixAndEscapeAvx2(const unsigned char* text, const unsigned char* key, std::size_t n,
                             char* out);

}  // namespace veil::engine::password_detail
