#pragma once
// Plain statistics over measured samples and the run-length settings, for
// every benchmark of the project (the game's and the server's).

#include <QString>
#include <QtGlobal>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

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
