#pragma once

#include <array>
#include <cstddef>
#include <string_view>

// The HTML 4.01 entity references of the Latin-1 characters 160 to 255.
//
// Password pages write these bytes as entity references so that the browser shows the Latin-1
// character whatever the page's own code page. The table is constant and lives for the whole run.
namespace veil::engine {

inline constexpr unsigned kFirstEntityByte = 160;
inline constexpr std::size_t kEntityNameCount = 96;

// Indexed by byte value minus 160: EntityNames[0] is "&nbsp;", EntityNames[95] is "&yuml;".
extern const std::array<std::string_view, kEntityNameCount> EntityNames;

// The entity reference of a byte from 160 to 255.
inline std::string_view EntityName(unsigned char byte) {
    return EntityNames[static_cast<std::size_t>(byte - kFirstEntityByte)];
}

}  // namespace veil::engine
