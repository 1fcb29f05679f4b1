#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace veil::platform {

// The whole-number conversion used by the settings, project and language files and by the
// windows. Accepted: optional leading blanks, then either an optional sign ("+" or "-") and
// decimal digits inside the signed 32-bit range, or one of the prefixes "$", "x", "X", "0x", "0X"
// followed by one to eight hexadecimal digits, taken as a 32-bit pattern ("$FFFFFFFF" is -1).
// Nothing may follow the number, not even a blank; the empty text does not convert.
std::optional<std::int32_t> TryStrToInt(const std::string& text);

// As TryStrToInt; a text that does not convert raises Error "'<text>' is not a valid integer
// value".
std::int32_t StrToInt(const std::string& text);

}  // namespace veil::platform
