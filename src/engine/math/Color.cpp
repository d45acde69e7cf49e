#include "engine/math/Color.h"

#include "engine/math/Mathf.h"

namespace eng {

Color lerp(const Color& a, const Color& b, float t) {
    t = clamp01(t);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

namespace {
template <class K, class V, class Get>
V sampleKeys(const std::vector<K>& keys, float t, V fallback, Get get) {
    if (keys.empty()) return fallback;
    if (t <= keys.front().time) return get(keys.front());
    for (size_t i = 1; i < keys.size(); ++i) {
        if (t <= keys[i].time) {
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
}  // namespace

Color Gradient::evaluate(float t) const {
    struct C3 {
        float r, g, b;
        C3 operator+(const C3& o) const { return {r + o.r, g + o.g, b + o.b}; }
        C3 operator-(const C3& o) const { return {r - o.r, g - o.g, b - o.b}; }
        C3 operator*(float s) const { return {r * s, g * s, b * s}; }
    };
    C3 c = sampleKeys(colorKeys, t, C3{1, 1, 1}, [](const ColorKey& k) { return C3{k.color.r, k.color.g, k.color.b}; });
    float a = sampleKeys(alphaKeys, t, 1.0f, [](const AlphaKey& k) { return k.alpha; });
    return {c.r, c.g, c.b, a};
}

Gradient Gradient::constant(const Color& c) {
    Gradient g;
    g.colorKeys = {{0, c}, {1, c}};
    g.alphaKeys = {{0, c.a}, {1, c.a}};
    return g;
}

Gradient Gradient::twoColor(const Color& a, const Color& b) {
    Gradient g;
    g.colorKeys = {{0, a}, {1, b}};
    g.alphaKeys = {{0, a.a}, {1, b.a}};
    return g;
}

bool Gradient::operator==(const Gradient& o) const {
    if (colorKeys.size() != o.colorKeys.size() || alphaKeys.size() != o.alphaKeys.size()) return false;
    for (size_t i = 0; i < colorKeys.size(); ++i)
        if (colorKeys[i].time != o.colorKeys[i].time || !(colorKeys[i].color == o.colorKeys[i].color)) return false;
    for (size_t i = 0; i < alphaKeys.size(); ++i)
        if (alphaKeys[i].time != o.alphaKeys[i].time || alphaKeys[i].alpha != o.alphaKeys[i].alpha) return false;
    return true;
}

}  // namespace eng
