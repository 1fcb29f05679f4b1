#pragma once

#include <optional>
#include <string>
#include <string_view>

// What a browser makes of the engine's output, written without the engine's code: the checks of
// the fuzz target compare it with what went in.
namespace veil::fuzz {

// The bytes a page rebuilds: every document.write(unescape('...')) script replaced by the bytes
// its string stands for, everything else as it is. Empty when a script is not well formed: a
// string that holds a quote, backslash, line break or angle bracket of its own, a "%" without two
// hex digits, or a script that is never closed.
std::optional<std::string> UnescapePage(std::string_view page);

// The text behind numeric character references ("&#65;"); every other byte as it is.
std::string DecodeCharRefs(std::string_view text);

// The bytes of a JavaScript string body in double quotes that holds only printable ASCII, "\\"
// and three-digit octal escapes; empty when it holds anything else.
std::optional<std::string> DecodeOctalString(std::string_view body);

}  // namespace veil::fuzz
