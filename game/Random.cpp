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

ClockSeededSource builtIn;
RandomSource* current = &builtIn;
} // namespace

void Randomize() {
    builtIn.Seed(static_cast<unsigned long long>(
        std::chrono::high_resolution_clock::now().time_since_epoch().count()));
}

void SetRandomSource(RandomSource* source) {
    current = source ? source : &builtIn;
}

int random(int n) {
    return n <= 0 ? 0 : current->Next(n);
}
