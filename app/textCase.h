#pragma once

#include <string>

#include "engine/protect.h"

namespace veil::app {

// Equal when only the letters A to Z differ in case, as file names compare on the system's
// original platform.
inline bool EqualWithoutCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (engine::FoldCase(static_cast<unsigned char>(a[i])) !=
            engine::FoldCase(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

}  // namespace veil::app
