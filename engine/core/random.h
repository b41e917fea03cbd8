#pragma once

#include <cstdint>
#include <random>

namespace qv {

// The engine's one seeded generator, so that a simulator run with a seed is repeatable.
class Random {
public:
    explicit Random(std::uint64_t seed = 12345) : gen_(seed) {}
    void seed(std::uint64_t s) { gen_.seed(s); }

    // [min, max) for integers, like the usual engine range; returns min when the range is empty.
    int range(int min, int max) {
        if (max <= min) return min;
        return std::uniform_int_distribution<int>(min, max - 1)(gen_);
    }
    // [min, max] for floats.
    float range(float min, float max) {
        if (max <= min) return min;
        return std::uniform_real_distribution<float>(min, max)(gen_);
    }
    double unit() { return std::uniform_real_distribution<double>(0.0, 1.0)(gen_); }
    std::mt19937_64& generator() { return gen_; }

private:
    std::mt19937_64 gen_;
};

}  // namespace qv
