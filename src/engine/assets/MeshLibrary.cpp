// Builds the procedural meshes. Each builder states faces as seen from outside and a
// final pass orients every triangle so that cross(b - a, c - a) agrees with the
// vertex normals; the winding contract then holds by construction, not by care.
#include "engine/assets/MeshLibrary.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <map>
#include <memory>

#include "engine/math/Mathf.h"

namespace eng {
namespace {

class Builder {
public:
    explicit Builder(std::string name) { m_.name = std::move(name); }

    uint32_t vertex(Vec3 p, Vec3 n, Vec2 uv) {
        m_.positions.push_back(p);
        m_.normals.push_back(n.normalized());
        m_.uvs.push_back(uv);
        return uint32_t(m_.positions.size() - 1);
    }
    void tri(uint32_t a, uint32_t b, uint32_t c) {
        Vec3 pa = m_.positions[a], pb = m_.positions[b], pc = m_.positions[c];
        Vec3 face = cross(pb - pa, pc - pa);
        if (face.sqrLength() < 1e-14f) return;  // degenerate (sphere poles)
        Vec3 n = m_.normals[a] + m_.normals[b] + m_.normals[c];
        if (dot(face, n) < 0) std::swap(b, c);
        m_.indices.insert(m_.indices.end(), {a, b, c});
    }
    /// Corners in order around the quad.
    void quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
        tri(a, b, c);
        tri(a, c, d);
    }
    MeshData finish(bool closed = true) {
        m_.closed = closed;
        return std::move(m_);
    }

private:
    MeshData m_;
};

// Around the y axis: angle 0 at +z, growing towards -x (see the header on u).
Vec3 around(float angle, float radius, float y) {
    return {-std::sin(angle) * radius, y, std::cos(angle) * radius};
}

MeshData cube() {
    Builder b("cube");
    struct Face { Vec3 n, up; };
    const Face faces[] = {{{1, 0, 0}, {0, 1, 0}},  {{-1, 0, 0}, {0, 1, 0}}, {{0, 0, 1}, {0, 1, 0}},
                          {{0, 0, -1}, {0, 1, 0}}, {{0, 1, 0}, {0, 0, 1}},  {{0, -1, 0}, {0, 0, -1}}};
    for (const Face& f : faces) {
        // A viewer outside looks along -n; in a left-handed world its right is up x forward.
        Vec3 right = cross(f.up, -f.n);
        Vec3 c = f.n * 0.5f;
        uint32_t v0 = b.vertex(c - right * 0.5f - f.up * 0.5f, f.n, {0, 0});
        uint32_t v1 = b.vertex(c + right * 0.5f - f.up * 0.5f, f.n, {1, 0});
        uint32_t v2 = b.vertex(c + right * 0.5f + f.up * 0.5f, f.n, {1, 1});
        uint32_t v3 = b.vertex(c - right * 0.5f + f.up * 0.5f, f.n, {0, 1});
        b.quad(v0, v1, v2, v3);
    }
    return b.finish();
}

void cap(Builder& b, int segments, float y, Vec3 n) {
    uint32_t centre = b.vertex({0, y, 0}, n, {0.5f, 0.5f});
    for (int i = 0; i <= segments; ++i) {
        float a = 2 * kPi * float(i) / float(segments);
        Vec3 p = around(a, 0.5f, y);
        uint32_t v = b.vertex(p, n, {0.5f + p.x, 0.5f + p.z});
        if (i > 0) b.tri(centre, v - 1, v);
    }
}

MeshData cylinder(const char* name = "cylinder", int n = 32) {
    Builder b(name);
    for (int i = 0; i <= n; ++i) {
        float a = 2 * kPi * float(i) / float(n);
        Vec3 radial = around(a, 1, 0);
        float u = float(i) / float(n);
        b.vertex(around(a, 0.5f, -0.5f), radial, {u, 0});
        b.vertex(around(a, 0.5f, 0.5f), radial, {u, 1});
        if (i > 0) {
            uint32_t t = 2 * uint32_t(i);
            b.quad(t - 2, t, t + 1, t - 1);
        }
    }
    cap(b, n, 0.5f, {0, 1, 0});
    cap(b, n, -0.5f, {0, -1, 0});
    return b.finish();
}

MeshData cone() {
    Builder b("cone");
    const int n = 32;
    for (int i = 0; i < n; ++i) {
        float a0 = 2 * kPi * float(i) / float(n), a1 = 2 * kPi * float(i + 1) / float(n);
        float am = (a0 + a1) * 0.5f;
        // Slope normal: radial * height + up * radius (height 1, radius 0.5).
        auto slope = [](float a) { return around(a, 1, 0) + Vec3{0, 0.5f, 0}; };
        uint32_t v0 = b.vertex(around(a0, 0.5f, -0.5f), slope(a0), {float(i) / float(n), 0});
        uint32_t v1 = b.vertex(around(a1, 0.5f, -0.5f), slope(a1), {float(i + 1) / float(n), 0});
        uint32_t apex = b.vertex({0, 0.5f, 0}, slope(am), {(float(i) + 0.5f) / float(n), 1});
        b.tri(v0, v1, apex);
    }
    cap(b, n, -0.5f, {0, -1, 0});
    return b.finish();
}

MeshData sphere() {
    Builder b("sphere");
    const int slices = 32, stacks = 16;
    for (int j = 0; j <= stacks; ++j) {
        float v = float(j) / float(stacks);
        float lat = (v - 0.5f) * kPi;
        for (int i = 0; i <= slices; ++i) {
            float u = float(i) / float(slices);
            Vec3 dir = around(2 * kPi * u, std::cos(lat), std::sin(lat));
            if (j == 0 || j == stacks) dir = {0, j == 0 ? -1.0f : 1.0f, 0};  // exact poles
            b.vertex(dir * 0.5f, dir, {u, v});
        }
    }
    const uint32_t row = slices + 1;
    for (int j = 0; j < stacks; ++j)
        for (int i = 0; i < slices; ++i) {
            uint32_t a = uint32_t(j) * row + uint32_t(i);
            b.quad(a, a + 1, a + row + 1, a + row);
        }
    return b.finish();
}

MeshData plane() {
    Builder b("plane");
    Vec3 up{0, 1, 0};
    uint32_t v0 = b.vertex({-5, 0, -5}, up, {0, 0});
    uint32_t v1 = b.vertex({5, 0, -5}, up, {1, 0});
    uint32_t v2 = b.vertex({5, 0, 5}, up, {1, 1});
    uint32_t v3 = b.vertex({-5, 0, 5}, up, {0, 1});
    b.quad(v0, v1, v2, v3);
    return b.finish(false);
}

MeshData quad() {
    Builder b("quad");
    Vec3 n{0, 0, -1};
    uint32_t v0 = b.vertex({-0.5f, -0.5f, 0}, n, {0, 0});
    uint32_t v1 = b.vertex({0.5f, -0.5f, 0}, n, {1, 0});
    uint32_t v2 = b.vertex({0.5f, 0.5f, 0}, n, {1, 1});
    uint32_t v3 = b.vertex({-0.5f, 0.5f, 0}, n, {0, 1});
    b.quad(v0, v1, v2, v3);
    return b.finish(false);
}

// Scenery: a silhouette wall round the origin, radius 0.5, its foot at y 0 and its top
// at the profile's height (0..1) at each angle (radians, as `around`). Several points
// may share an angle: that is a vertical step. The faces look inwards, tilted up a
// little so that a high light catches them as it would a slope; drawn two-sided.
struct Crest {
    float angle, height;
};

MeshData ringWall(std::string name, const std::vector<Crest>& crest, float uTurns) {
    Builder b(std::move(name));
    // The tallest point is 1, so a scale's y is the scenery's height.
    float tallest = 0;
    for (const Crest& c : crest) tallest = std::max(tallest, c.height);
    uint32_t prev = 0;
    for (size_t i = 0; i < crest.size(); ++i) {
        const Crest c{crest[i].angle, crest[i].height / tallest};
        Vec3 n = around(c.angle, -1, 0) + Vec3{0, 0.45f, 0};
        float u = c.angle / (2 * kPi) * uTurns;
        uint32_t foot = b.vertex(around(c.angle, 0.5f, 0), n, {u, 0});
        b.vertex(around(c.angle, 0.5f, c.height), n, {u, c.height});
        if (i > 0) b.quad(prev, foot, foot + 1, prev + 1);
        prev = foot;
    }
    return b.finish(false);
}

// A periodic wobble round the circle: whole frequencies, so the ring closes.
float roll(float a, std::initializer_list<std::array<float, 3>> waves) {
    float h = 0;
    for (const auto& w : waves) h += w[0] * std::sin(w[1] * a + w[2]);
    return h;
}

float hashUnit(uint32_t i, uint32_t seed) {
    uint32_t h = i * 0x9e3779b1u ^ seed * 0x85ebca6bu;
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    return float(h >> 8) * (1.0f / 16777216.0f);
}

// Rolling hills, 0.45..1 high, with a fuzz of treetops along the crest.
MeshData hillRing() {
    const int n = 360;
    std::vector<Crest> crest;
    for (int i = 0; i <= n; ++i) {
        float a = 2 * kPi * float(i) / float(n);
        float h = 0.7f + roll(a, {{0.14f, 2, 0.7f}, {0.09f, 5, 2.1f}, {0.05f, 11, 4.0f}, {0.025f, 23, 1.3f}});
        h += 0.03f * hashUnit(uint32_t(i % n), 7);
        crest.push_back({a, std::clamp(h, 0.45f, 1.0f)});
    }
    return ringWall("hill_ring", crest, 8);
}

// A tree line of round crowns with gaps of low scrub, and over one stretch (a tenth of
// the circle, centred at angle pi/2, the -x side) a small town of flat-roofed blocks
// and a few towers.
MeshData skylineRing() {
    const int n = 720;
    const float townFrom = 0.4f * kPi, townTo = 0.6f * kPi;
    std::vector<Crest> crest;
    // Crowns: each tree spans a few samples; its height holds across a hashed width.
    std::vector<float> top(size_t(n), 0.12f);
    for (int i = 0; i < n;) {
        uint32_t k = uint32_t(i);
        int width = 3 + int(hashUnit(k, 11) * 5);
        float gap = hashUnit(k, 13);
        float h = gap < 0.12f ? 0.15f : 0.45f + 0.55f * hashUnit(k, 17);
        bool conifer = hashUnit(k, 31) < 0.35f;
        for (int j = 0; j < width && i + j < n; ++j) {
            float t = (float(j) + 0.5f) / float(width) * 2 - 1;  // -1..1 across the crown
            float shape = conifer ? 0.3f + 0.7f * (1 - std::fabs(t)) : 0.55f + 0.45f * std::sqrt(1 - t * t);
            shape *= 0.96f + 0.04f * hashUnit(uint32_t(i + j), 37);  // leaves, not a smooth curve
            top[size_t(i + j)] = std::max(top[size_t(i + j)], h * shape);
        }
        i += std::max(1, width - 1);  // neighbours overlap a little
    }
    for (int i = 0; i <= n; ++i) {
        float a = 2 * kPi * float(i) / float(n);
        if (a > townFrom && a < townTo) continue;
        crest.push_back({a, top[size_t(i % n)]});
        if (i < n && a <= townFrom && 2 * kPi * float(i + 1) / float(n) > townFrom) {
            // The town: blocks 0.01..0.03 rad wide, each its own roof height.
            // Neighbouring roofs meet at one angle: the wall steps straight up or down.
            for (float x = townFrom; x < townTo;) {
                uint32_t k = uint32_t(crest.size());
                float w = 0.02f + 0.035f * hashUnit(k, 19);
                float r = hashUnit(k, 23);
                float h = r > 0.9f ? 0.9f + 0.1f * hashUnit(k, 29) : 0.3f + 0.4f * r;
                float x1 = std::min(x + w, townTo);
                crest.push_back({x, h});
                crest.push_back({x1, h});
                x = x1;
            }
        }
    }
    return ringWall("skyline_ring", crest, 16);
}

const std::map<std::string, MeshData, std::less<>>& library() {
    static const auto lib = [] {
        std::map<std::string, MeshData, std::less<>> m;
        for (MeshData d : {cube(), cylinder(), cylinder("cylinder.low", 8), cone(), sphere(), plane(), quad(), hillRing(),
                           skylineRing()}) {
            std::string key = d.name;
            m.emplace(std::move(key), std::move(d));
        }
        return m;
    }();
    return lib;
}

}  // namespace

const MeshData* findMesh(std::string_view name) {
    const auto& lib = library();
    auto it = lib.find(name);
    return it == lib.end() ? nullptr : &it->second;
}

std::vector<std::string> meshNames() {
    std::vector<std::string> out;
    for (const auto& [k, v] : library()) out.push_back(k);
    return out;
}

}  // namespace eng
