// Linear RGBA colour in [0, 1] and a colour gradient (colour and alpha keys).
#pragma once
#include <cstddef>
#include <vector>

namespace eng {

// Opaque white by default. The operators don't clamp, so results can leave [0, 1]: red() + red()
// has r = 2 and a = 2.
struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color red() { return {1, 0, 0, 1}; }
    static constexpr Color green() { return {0, 1, 0, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    // Alpha is multiplied as well, so tinting by a colour with a = 0.5 also halves the opacity.
    constexpr Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    constexpr Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
    constexpr Color operator+(const Color& o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
    constexpr bool operator==(const Color&) const = default;
};

Color lerp(const Color& a, const Color& b, float t);

/// Colour keys and alpha keys at times in [0, 1], evaluated with linear blending.
/// An empty gradient evaluates to white.
struct Gradient {
    struct ColorKey { float time; Color color; };
    struct AlphaKey { float time; float alpha; };
    // Keys must be in ascending time order: sampleKeys() stops at the first key at or after t and
    // does not sort.
    std::vector<ColorKey> colorKeys;
    std::vector<AlphaKey> alphaKeys;
    /// Inline: drawing particles evaluates it once per particle per frame.
    Color evaluate(float t) const {
        // Colour without alpha, with just the operators sampleKeys() needs, so one template blends
        // both this and a plain float.
        struct C3 {
            float r, g, b;
            C3 operator+(const C3& o) const { return {r + o.r, g + o.g, b + o.b}; }
            C3 operator-(const C3& o) const { return {r - o.r, g - o.g, b - o.b}; }
            C3 operator*(float s) const { return {r * s, g * s, b * s}; }
        };
        // The fallback applies to each list separately: colour keys without alpha keys give an
        // opaque result.
        C3 c = sampleKeys(colorKeys, t, C3{1, 1, 1}, [](const ColorKey& k) { return C3{k.color.r, k.color.g, k.color.b}; });
        float a = sampleKeys(alphaKeys, t, 1.0f, [](const AlphaKey& k) { return k.alpha; });
        return {c.r, c.g, c.b, a};
    }
    static Gradient constant(const Color& c);
    static Gradient twoColor(const Color& a, const Color& b);
    bool operator==(const Gradient&) const;

private:
    template <class K, class V, class Get>
    static V sampleKeys(const std::vector<K>& keys, float t, V fallback, Get get) {
        if (keys.empty()) return fallback;
        // Up to the first key its value holds, as the last key's value does past the end.
        if (t <= keys.front().time) return get(keys.front());
        for (std::size_t i = 1; i < keys.size(); ++i) {
            if (t <= keys[i].time) {
                // Here t lies after a and no later than b. Keys at 0.2 and 0.6 with t = 0.3 give u
                // = 0.1 / 0.4 = 0.25. Two keys sharing a time make a hard step.
                const K& a = keys[i - 1];
                const K& b = keys[i];
                float span = b.time - a.time;
                float u = span > 0 ? (t - a.time) / span : 1.0f;
                V va = get(a), vb = get(b);
                return va + (vb - va) * u;
            }
        }
        return get(keys.back());
    }
};

}  // namespace eng
