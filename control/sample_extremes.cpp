#include "control/sample_extremes.h"

#include <algorithm>
#include <bit>

namespace {

constexpr std::uint32_t BlockSize(int level) { return 8U << (3 * level); }

// Merges what lies to the right of `into`: strict comparisons keep the first occurrence.
void Merge(Extremes& into, const Extremes& right) {
    if (right.min < into.min) {
        into.min = right.min;
        into.minAt = right.minAt;
    }
    if (right.max > into.max) {
        into.max = right.max;
        into.maxAt = right.maxAt;
    }
}

}  // namespace

void AddSample(SampleExtremes& extremes, std::uint32_t index, double value) {
    const Extremes one{value, value, index, index};
    for (int level = 0; level < SampleExtremes::kLevels; ++level) {
        std::vector<Extremes>& blocks = extremes.levels[static_cast<size_t>(level)];
        if (index % BlockSize(level) == 0)
            blocks.push_back(one);
        else
            Merge(blocks.back(), one);
    }
}

Extremes ExtremesOf(const SampleExtremes& extremes, std::span<const TrendSample> samples, std::uint32_t begin,
                    std::uint32_t end) {
    Extremes found{samples[begin].value, samples[begin].value, begin, begin};
    std::uint32_t at = begin;
    while (at < end) {
        // The largest whole block that starts here and ends in the stretch; else one sample.
        const int aligned = std::countr_zero(at) - 3;  // blocks of 8^(k+1) start at multiples of it
        int level = aligned < 0 ? -1 : std::min(SampleExtremes::kLevels - 1, aligned / 3);
        while (level >= 0 && end - at < BlockSize(level)) --level;
        if (level < 0) {
            Merge(found, {samples[at].value, samples[at].value, at, at});
            ++at;
        } else {
            Merge(found, extremes.levels[static_cast<size_t>(level)][at / BlockSize(level)]);
            at += BlockSize(level);
        }
    }
    return found;
}
