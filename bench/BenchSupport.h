#pragma once
// Helpers shared by the benchmarks and their helper program.

#include "game/Random.h"

#include <QString>
#include <algorithm>
#include <cmath>
#include <deque>
#include <initializer_list>
#include <random>
#include <vector>

// The game's random source while something is measured: the scripted draws
// first, then either the quietest draw (n - 1: a tick makes no new symbol) or
// the draws of a generator with a fixed seed, so every run plays the same game.
class BenchRandom final : public RandomSource {
public:
    enum class Then { Quiet, Seeded };
    explicit BenchRandom(Then then = Then::Quiet, unsigned seed = 1)
        : then_(then), generator_(seed) {
        SetRandomSource(this);
    }
    ~BenchRandom() override { SetRandomSource(nullptr); }
    BenchRandom(const BenchRandom&) = delete;
    BenchRandom& operator=(const BenchRandom&) = delete;

    void Script(std::initializer_list<int> draws) { draws_.insert(draws_.end(), draws); }

    int Next(int n) override {
        if (!draws_.empty()) {
            const int value = std::clamp(draws_.front(), 0, n - 1);
            draws_.pop_front();
            return value;
        }
        if (then_ == Then::Quiet)
            return n - 1;
        return std::uniform_int_distribution<int>(0, n - 1)(generator_);
    }

private:
    Then then_;
    std::mt19937 generator_;
    std::deque<int> draws_;
};

// The value below which `share` (0..1) of the samples lie (nearest rank).
inline double Percentile(std::vector<double> samples, double share) {
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    const auto rank = static_cast<size_t>(std::ceil(share * double(samples.size())));
    return samples[std::clamp<size_t>(rank, 1, samples.size()) - 1];
}

inline double Mean(const std::vector<double>& samples) {
    double sum = 0;
    for (double sample : samples)
        sum += sample;
    return samples.empty() ? 0 : sum / double(samples.size());
}

// A duration in seconds from the environment, for a quick run; `fallback` otherwise.
inline double SecondsFromEnvironment(const char* name, double fallback) {
    bool ok = false;
    const double seconds = qEnvironmentVariable(name).toDouble(&ok);
    return ok && seconds > 0 ? seconds : fallback;
}
