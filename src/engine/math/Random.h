// Seeded random source (xoshiro128**): reproducible draws for a given seed on every
// platform. Floats are drawn in [a, b] with both ends included; integers in [a, b).
#pragma once
#include <cstdint>

namespace eng {

class Random {
public:
    explicit Random(uint64_t seed = 1) { reseed(seed); }
    void reseed(uint64_t seed);
    uint32_t nextU32();
    /// Uniform in [0, 1], both ends reachable.
    float value();
    /// Uniform float in [a, b], both ends included (order of a and b does not matter).
    float range(float a, float b);
    /// Uniform integer in [a, b), b excluded; returns a when b <= a.
    int range(int a, int b);

private:
    uint32_t s_[4];
};

/// The engine-wide source the game draws from; reseeded by the application.
Random& random();

}  // namespace eng
