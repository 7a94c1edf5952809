#pragma once
// The game's one source of chance. random(n) draws from it; tests replace it
// with a scripted source to decide every draw.

class RandomSource {
public:
    virtual ~RandomSource() = default;
    // A uniformly distributed integer 0 <= r < n, for n >= 1.
    virtual int Next(int n) = 0;
};

// Seed the built-in generator from the clock (once, when the main window is made).
void Randomize();
// Draw from `source` from now on; nullptr returns to the built-in generator.
void SetRandomSource(RandomSource* source);

// 0 <= r < n. A range of 0 or less yields 0, so a field too narrow for a
// symbol still places it at the left edge.
int random(int n);
