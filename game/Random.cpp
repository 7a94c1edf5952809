#include "game/Random.h"

#include <chrono>
#include <random>

namespace {
class ClockSeededSource final : public RandomSource {
public:
    void Seed(unsigned long long seed) {
        generator_.seed(static_cast<std::mt19937::result_type>(seed));
    }
    int Next(int n) override { return std::uniform_int_distribution<int>(0, n - 1)(generator_); }

private:
    std::mt19937 generator_{5489u};
};

// Made on first use: no object with a constructor before main().
ClockSeededSource& BuiltIn() {
    static ClockSeededSource source;
    return source;
}
RandomSource* current = nullptr; // a script of the tests; none: the built-in source
} // namespace

void Randomize() {
    BuiltIn().Seed(static_cast<unsigned long long>(
        std::chrono::high_resolution_clock::now().time_since_epoch().count()));
}

void SetRandomSource(RandomSource* source) {
    current = source;
}

int random(int n) {
    if (n <= 0)
        return 0;
    return current ? current->Next(n) : BuiltIn().Next(n);
}
