#pragma once

// The maker's web presence as the engine writes it into pages, unchanged.
namespace veil::engine {

inline constexpr const char* kMakerWebHost = "www.quorvane.example";
inline constexpr const char* kMakerWebAddress = "https://www.quorvane.example/";

}  // namespace veil::engine
