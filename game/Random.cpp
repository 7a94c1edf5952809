#include "game/Random.h"

#include <chrono>

void ClockSeededRandom::Randomize() {
    const auto now = std::chrono::high_resolution_clock::now().time_since_epoch().count();
    const auto bits = static_cast<std::uint64_t>(now);
    Seed(static_cast<std::uint32_t>(bits ^ (bits >> 32)));
}

void ClockSeededRandom::Seed(std::uint32_t seed) {
    seed_ = seed;
    generator_.seed(seed);
}

int ClockSeededRandom::Next(int n) {
    // Each of the 2^32 outputs below the last whole multiple of n stands for
    // one remainder as often as any other; outputs above it are drawn again.
    const auto range = static_cast<std::uint64_t>(n);
    const std::uint64_t limit = (std::uint64_t{1} << 32) - (std::uint64_t{1} << 32) % range;
    for (;;) {
        const std::uint64_t value = generator_() & 0xFFFFFFFFu;
        if (value < limit)
            return static_cast<int>(value % range);
    }
}

int Draw(RandomSource& source, int n) {
    return n <= 0 ? 0 : source.Next(n);
}
