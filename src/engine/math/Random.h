// Seeded random source (xoshiro128**): reproducible draws for a given seed on every
// platform. Floats are drawn in [a, b] with both ends included; integers in [a, b).
#pragma once
#include <cstdint>

namespace eng {

class Random {
public:
    explicit Random(uint64_t seed = 1) { reseed(seed); }
    void reseed(uint64_t seed);
    // Inline: particle emission draws several per particle.
    uint32_t nextU32() {
        const uint32_t result = rotl(s_[1] * 5, 7) * 9;
        const uint32_t t = s_[1] << 9;
        s_[2] ^= s_[0];
        s_[3] ^= s_[1];
        s_[1] ^= s_[2];
        s_[0] ^= s_[3];
        s_[2] ^= t;
        s_[3] = rotl(s_[3], 11);
        return result;
    }
    /// Uniform in [0, 1], both ends reachable.
    float value() {
        // 24 bits over 2^24 - 1 so that both 0 and 1 can come out.
        return float(nextU32() >> 8) / float((1u << 24) - 1);
    }
    /// Uniform float in [a, b], both ends included (order of a and b does not matter).
    float range(float a, float b) {
        const float v = a + (b - a) * value();
        // guard rounding past the far end
        if (a <= b) return v < a ? a : (v > b ? b : v);
        return v < b ? b : (v > a ? a : v);
    }
    /// Uniform integer in [a, b), b excluded; returns a when b <= a.
    int range(int a, int b);

private:
    static uint32_t rotl(uint32_t v, int k) { return (v << k) | (v >> (32 - k)); }
    uint32_t s_[4];
};

/// A stateless, well-mixed hash of 32 bits: for draws that must come out the same
/// whatever order or rate they are asked for in (a light's dips, a star field).
inline uint32_t hash32(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}
/// hash32 as a float in [0, 1).
inline float hash01(uint32_t x) { return float(hash32(x) >> 8) * (1.0f / 16777216.0f); }

/// The engine-wide source the game draws from; reseeded by the application.
Random& random();

}  // namespace eng
