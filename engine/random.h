#pragma once

#include <cstddef>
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
        state_ = state_ * kMultiplier + kIncrement;
        return static_cast<std::int32_t>(state_ >> 33);
    }

    // A draw: 0 to 99.
    int Draw100() { return Next() % 100; }

    // The next n draws at once, exactly as n calls of Draw100 give them, leaving the generator
    // where those calls leave it.
    void Draw100s(std::uint8_t* out, std::size_t n) { Lanes(out, n, Value100); }

    // The next n draws, exactly as n calls of Draw100 make them and leaving the generator where
    // they leave it, each given as one byte that tells which bounds it reaches: a draw is t or more
    // exactly when its byte is ByteFrom(t) or more. Cheaper than the values: the byte is the top of
    // the fraction (value mod 100) / 100 in 64-bit fixed point, one multiplication and no
    // remainder. That fraction is off by less than 2^-33, so the bytes of draw r lie in
    // [256 r / 100, 256 (r + 1) / 100) and never reach those of r + 1.
    void DrawBytes(std::uint8_t* out, std::size_t n) { Lanes(out, n, DrawByte); }

    // The least byte of DrawBytes for a draw of t or more (0 <= t <= 99).
    static constexpr unsigned ByteFrom(int t) { return 256u * static_cast<unsigned>(t) / 100u; }

    // The generator's state, for steps that work it out many draws at a time (in vector lanes)
    // and hand back where those draws leave it.
    std::uint64_t State() const { return state_; }
    void SetState(std::uint64_t state) { state_ = state; }

    // One step is state * kMultiplier + kIncrement; k steps at once are state * Jump(k).multiplier
    // + Jump(k).increment, so lanes k draws apart can each step k on.
    static constexpr std::uint64_t kMultiplier = 6364136223846793005ULL;
    static constexpr std::uint64_t kIncrement = 1442695040888963407ULL;
    struct Step {
        std::uint64_t multiplier;
        std::uint64_t increment;
    };
    static constexpr Step Jump(unsigned k) {
        Step step{1, 0};
        for (unsigned i = 0; i < k; ++i) {
            step = {step.multiplier * kMultiplier, step.increment * kMultiplier + kIncrement};
        }
        return step;
    }

    // 2^64 / 100 rounded up: times a value v, modulo 2^64, (v mod 100) / 100 in 64-bit fixed
    // point plus 0.84 v, which is less than 2^31. The top byte of that is DrawBytes's byte.
    static constexpr std::uint64_t kFraction100 = UINT64_MAX / 100 + 1;

private:
    static std::uint8_t DrawByte(std::uint64_t state) {
        return static_cast<std::uint8_t>((kFraction100 * (state >> 33)) >> 56);
    }

    static std::uint8_t Value100(std::uint64_t state) {
        // The value Next() gives is never negative: an unsigned remainder is the same and cheaper.
        return static_cast<std::uint8_t>(static_cast<std::uint32_t>(state >> 33) % 100u);
    }

    // n steps of the generator, each state handed to form. Worked out in four interleaved lanes
    // (each lane four steps on), so that long runs do not wait on one multiplication after another.
    template <typename Form>
    void Lanes(std::uint8_t* out, std::size_t n, Form form) {
        constexpr std::uint64_t a1 = kMultiplier, c1 = kIncrement;
        constexpr std::uint64_t a2 = a1 * a1, c2 = a1 * c1 + c1;
        constexpr std::uint64_t a4 = a2 * a2, c4 = a2 * c2 + c2;
        std::size_t i = 0;
        if (n >= 4) {
            std::uint64_t s1 = a1 * state_ + c1;
            std::uint64_t s2 = a2 * state_ + c2;
            std::uint64_t s3 = a1 * s2 + c1;
            std::uint64_t s4 = a4 * state_ + c4;
            for (; i + 4 <= n; i += 4) {
                out[i] = form(s1);
                out[i + 1] = form(s2);
                out[i + 2] = form(s3);
                out[i + 3] = form(s4);
                state_ = s4;
                s1 = a4 * s1 + c4;
                s2 = a4 * s2 + c4;
                s3 = a4 * s3 + c4;
                s4 = a4 * s4 + c4;
            }
        }
        for (; i < n; ++i) {
            state_ = state_ * kMultiplier + kIncrement;
            out[i] = form(state_);
        }
    }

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
