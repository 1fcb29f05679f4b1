#pragma once

#include "engine/maker.h"

// The maker's web presence as the application shows it. The two that the engine writes into
// pages live in engine/maker.h and are used from there.
namespace veil::app {

using engine::kMakerWebAddress;
using engine::kMakerWebHost;

inline constexpr const char* kProductWebHost = "veilmark.quorvane.example";
inline constexpr const char* kProductWebAddress = "https://veilmark.quorvane.example/";
inline constexpr const char* kSupportMailAddress = "support@quorvane.example";

}  // namespace veil::app
