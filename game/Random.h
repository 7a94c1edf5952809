#pragma once
// The game's chance. Each game draws from a source of its own; tests hand it
// a scripted source to decide every draw.

#include <cstdint>
#include <random>

class RandomSource {
public:
    virtual ~RandomSource() = default;
    // A uniformly distributed integer 0 <= r < n, for n >= 1.
    virtual int Next(int n) = 0;
};

// The built-in generator. Its draws follow from its seed alone, the same with
// every compiler and standard library, so a game can be played again from
// its seed: mt19937's sequence is fixed by the C++ standard, and the mapping
// to 0 <= r < n is ours (std::uniform_int_distribution's is not the same
// everywhere).
class ClockSeededRandom final : public RandomSource {
public:
    void Randomize(); // a new seed from the clock
    void Seed(std::uint32_t seed);
    std::uint32_t CurrentSeed() const { return seed_; }
    int Next(int n) override;

private:
    std::uint32_t seed_ = std::mt19937::default_seed;
    std::mt19937 generator_{seed_};
};

// 0 <= r < n from `source`. A range of 0 or less yields 0 without a draw, so a
// field too narrow for a symbol still places it at the left edge.
int Draw(RandomSource& source, int n);
