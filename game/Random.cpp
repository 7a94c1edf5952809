#include "game/Random.h"

#include <chrono>

void ClockSeededRandom::Randomize() {
    generator_.seed(static_cast<std::mt19937::result_type>(
        std::chrono::high_resolution_clock::now().time_since_epoch().count()));
}

int ClockSeededRandom::Next(int n) {
    return std::uniform_int_distribution<int>(0, n - 1)(generator_);
}

int Draw(RandomSource& source, int n) {
    return n <= 0 ? 0 : source.Next(n);
}
