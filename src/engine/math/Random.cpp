/*
 * Expands a 64-bit seed into the generator's four state words, draws bounded integers and holds
 * the shared generator.
 */
#include "engine/math/Random.h"

namespace eng {

namespace {
uint64_t splitmix(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
}  // namespace

void Random::reseed(uint64_t seed) {
    uint64_t x = seed;
    uint64_t a = splitmix(x), b = splitmix(x);
    s_[0] = uint32_t(a);
    s_[1] = uint32_t(a >> 32);
    s_[2] = uint32_t(b);
    s_[3] = uint32_t(b >> 32);
    // An all-zero state would stay zero forever, since the update only shifts, rotates and xors.
    if ((s_[0] | s_[1] | s_[2] | s_[3]) == 0) s_[0] = 1;
}

int Random::range(int a, int b) {
    if (b <= a) return a;
    // Subtracting in 64 bits avoids int overflow when a and b lie far apart.
    uint32_t span = uint32_t(int64_t(b) - int64_t(a));
    // The high word scales the draw to [0, span): half of 2^32 with span 10 gives 5.
    uint64_t m = uint64_t(nextU32()) * span;  // Lemire's multiply-shift, bias negligible here
    return int(int64_t(a) + int64_t(m >> 32));
}

Random& random() {
    static Random r(1);
    return r;
}

}  // namespace eng
