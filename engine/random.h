#pragma once

#include <cstdint>
#include <functional>

// The process's one pseudo-random generator and the clock that seeds it.
//
// Every random choice of the engine (which bytes are escaped, where a script string is split, the
// start values of a password page) draws from Rng(). It is seeded with the time in whole seconds at
// start-up and at the start of every ProtectHtmlFile and PasswordProtectHtmlFile call, so two calls
// within one second give identical output. Tests fix the clock with SetClock.
namespace veil::engine {

class Random {
public:
    explicit Random(std::uint64_t seed = 1) { Seed(seed); }

    void Seed(std::uint64_t seed) { state_ = seed * 2 + 0x9e3779b97f4a7c15ULL; }

    // The next non-negative value, 0 to 2^31 - 1.
    std::int32_t Next() {
        // 64-bit linear congruential step (Knuth's MMIX constants); the high bits are well mixed,
        // and only they are handed out, so "modulo 100" draws are evenly spread.
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<std::int32_t>(state_ >> 33);
    }

    // A draw: 0 to 99.
    int Draw100() { return Next() % 100; }

private:
    std::uint64_t state_ = 0;
};

// The process's generator.
Random& Rng();

// The time in whole seconds, from the system clock unless a test has set its own.
std::int64_t NowSeconds();

// Replaces the clock; an empty function restores the system clock.
void SetClock(std::function<std::int64_t()> clock);

// Rng().Seed(NowSeconds()).
void SeedFromClock();

}  // namespace veil::engine
