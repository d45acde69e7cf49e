/*
 * Blends two colours, and builds and compares the key lists that Gradient::evaluate() samples.
 */
#include "engine/math/Color.h"

#include "engine/math/Mathf.h"

namespace eng {

Color lerp(const Color& a, const Color& b, float t) {
    // Clamping keeps t outside [0, 1] from extrapolating: t = 1.5 stops at b.
    t = clamp01(t);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

Gradient Gradient::constant(const Color& c) {
    Gradient g;
    g.colorKeys = {{0, c}, {1, c}};
    // evaluate() takes alpha from alphaKeys alone and ignores a in the colour keys, so it has to
    // be stored here too.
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
    // Comparing the sizes first lets the loops below index both lists with one bound.
    if (colorKeys.size() != o.colorKeys.size() || alphaKeys.size() != o.alphaKeys.size()) return false;
    for (size_t i = 0; i < colorKeys.size(); ++i)
        if (colorKeys[i].time != o.colorKeys[i].time || !(colorKeys[i].color == o.colorKeys[i].color)) return false;
    for (size_t i = 0; i < alphaKeys.size(); ++i)
        if (alphaKeys[i].time != o.alphaKeys[i].time || alphaKeys[i].alpha != o.alphaKeys[i].alpha) return false;
    return true;
}

}  // namespace eng
