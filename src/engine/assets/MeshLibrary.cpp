// Builds the procedural meshes. Each builder states faces as seen from outside and a
// final pass orients every triangle so that cross(b - a, c - a) agrees with the
// vertex normals; the winding contract then holds by construction, not by care.
#include "engine/assets/MeshLibrary.h"

#include <algorithm>
#include <cmath>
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

const std::map<std::string, MeshData, std::less<>>& library() {
    static const auto lib = [] {
        std::map<std::string, MeshData, std::less<>> m;
        for (MeshData d : {cube(), cylinder(), cylinder("cylinder.low", 12), cone(), sphere(), plane(), quad()}) {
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
