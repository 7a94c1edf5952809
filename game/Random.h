#pragma once
// The game's chance. Each game draws from a source of its own; tests hand it
// a scripted source to decide every draw.

#include <random>

class RandomSource {
public:
    virtual ~RandomSource() = default;
    // A uniformly distributed integer 0 <= r < n, for n >= 1.
    virtual int Next(int n) = 0;
};

// The built-in generator, seeded from the clock when asked.
class ClockSeededRandom final : public RandomSource {
public:
    void Randomize(); // a new seed from the clock
    int Next(int n) override;

private:
    std::mt19937 generator_{5489u};
};

// 0 <= r < n from `source`. A range of 0 or less yields 0 without a draw, so a
// field too narrow for a symbol still places it at the left edge.
int Draw(RandomSource& source, int n);
