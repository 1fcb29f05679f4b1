/*
 * Keeps the generator and the clock override in function-local statics, built on first use, so
 * static initialisers elsewhere can already draw, seed or set the clock.
 */
#include "engine/random.h"

#include <ctime>
#include <utility>

namespace veil::engine {

namespace {
std::function<std::int64_t()>& ClockFunction() {
    static std::function<std::int64_t()> clock;
    return clock;
}
}  // namespace

Random& Rng() {
    static Random generator;
    return generator;
}

std::int64_t NowSeconds() {
    const auto& clock = ClockFunction();
    // Calling an empty std::function would throw, hence the test first.
    return clock ? clock() : static_cast<std::int64_t>(std::time(nullptr));
}

void SetClock(std::function<std::int64_t()> clock) { ClockFunction() = std::move(clock); }

void SeedFromClock() { Rng().Seed(static_cast<std::uint64_t>(NowSeconds())); }

}  // namespace veil::engine
