/*
 * Checks the built-in meshes by their numbers: bounding boxes, triangle winding, normals, texture
 * coordinates, and the height and triangle count of the scenery rings. Each test takes its meshes
 * from findMesh by name and only reads them, so the tests share no state of their own and can run
 * in any order. The first test holds a table with one row per library mesh and checks nulls, array
 * sizes and index ranges; the later tests dereference and index without repeating those checks.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/assets/MeshLibrary.h"
#include "engine/math/Mathf.h"

using namespace eng;

namespace {

// The box starts inside out, so the first point sets both corners. A mesh without points keeps the
// inverted box and fails the comparison with its table row.
struct Bounds {
    Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
};

Bounds bounds(const MeshData& m) {
    Bounds b;
    for (const Vec3& p : m.positions)
        for (int i = 0; i < 3; ++i) {
            b.lo[i] = std::min(b.lo[i], p[i]);
            b.hi[i] = std::max(b.hi[i], p[i]);
        }
    return b;
}

TEST(MeshLibrary, NamesAndShapes) {
    struct Case {
        const char* name;
        Vec3 lo, hi;
        bool closed;
        float tolerance = 1e-4f;
    } cases[] = {
        {"cube", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, true},
        {"cylinder", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, true},
        {"cylinder.low", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, true},
        {"cone", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, true},
        {"sphere", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, true},
        {"plane", {-5, 0, -5}, {5, 0, 5}, false},
        {"quad", {-0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, false},
        {"hill_ring", {-0.5f, 0, -0.5f}, {0.5f, 1, 0.5f}, false, 1e-3f},
        {"skyline_ring", {-0.5f, 0, -0.5f}, {0.5f, 1, 0.5f}, false, 1e-3f},
    };
    // Ties the table to the library: a mesh added to one and not the other fails here, before its
    // shape goes unchecked.
    EXPECT_EQ(meshNames().size(), std::size(cases));
    for (const Case& c : cases) {
        const MeshData* m = findMesh(c.name);
        ASSERT_NE(m, nullptr) << c.name;
        EXPECT_EQ(m, findMesh(c.name)) << "one mesh per name";
        EXPECT_EQ(m->closed, c.closed) << c.name;
        Bounds b = bounds(*m);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(b.lo[i], c.lo[i], c.tolerance) << c.name << " axis " << i;
            EXPECT_NEAR(b.hi[i], c.hi[i], c.tolerance) << c.name << " axis " << i;
        }
        ASSERT_EQ(m->normals.size(), m->positions.size());
        ASSERT_EQ(m->uvs.size(), m->positions.size());
        ASSERT_EQ(m->indices.size() % 3, 0u);
        for (uint32_t i : m->indices) ASSERT_LT(i, m->positions.size());
    }
    EXPECT_EQ(findMesh("nope"), nullptr);
}

// The winding contract: cross(b - a, c - a) points out, along the vertex normals, and
// for closed meshes away from the centre.
TEST(MeshLibrary, TrianglesFaceOutwards) {
    for (const std::string& name : meshNames()) {
        const MeshData& m = *findMesh(name);
        for (size_t t = 0; t < m.indices.size(); t += 3) {
            uint32_t a = m.indices[t], b = m.indices[t + 1], c = m.indices[t + 2];
            Vec3 face = cross(m.positions[b] - m.positions[a], m.positions[c] - m.positions[a]);
            // The cross product's length is twice the triangle's area. At zero it has no
            // direction, and the facing checks below would mean nothing.
            ASSERT_GT(face.sqrLength(), 0) << name << " degenerate triangle " << t / 3;
            // The sum is not divided by three because only the sign of the dot product matters.
            Vec3 n = m.normals[a] + m.normals[b] + m.normals[c];
            ASSERT_GT(dot(face, n), 0) << name << " triangle " << t / 3;
            if (m.closed) {
                // The closed meshes are centred on the origin, so a triangle's centre doubles as
                // the outward direction there. Open meshes such as the plane pass through the
                // origin and have no inside, so they skip this.
                Vec3 centre = (m.positions[a] + m.positions[b] + m.positions[c]) / 3;
                ASSERT_GT(dot(face, centre), 0) << name << " triangle " << t / 3 << " faces inwards";
            }
        }
        for (const Vec3& n : m.normals) ASSERT_NEAR(n.length(), 1, 1e-4f) << name;
    }
}

TEST(MeshLibrary, FlatMeshesFaceTheirStatedSide) {
    for (auto [name, normal] : {std::pair{"plane", Vec3{0, 1, 0}}, std::pair{"quad", Vec3{0, 0, -1}}}) {
        const MeshData& m = *findMesh(name);
        for (const Vec3& n : m.normals) EXPECT_TRUE(approxEqual(n, normal)) << name;
        for (const Vec2& uv : m.uvs) {
            EXPECT_TRUE(uv.x == 0 || uv.x == 1) << name;
            EXPECT_TRUE(uv.y == 0 || uv.y == 1) << name;
        }
    }
    // The quad's uv (0, 0) is its bottom-left corner as the camera sees it.
    const MeshData& q = *findMesh("quad");
    // Exact comparison works since the corners lie at -0.5 and 0.5: x = -0.5 gives u = 0 and x =
    // 0.5 gives u = 1.
    for (size_t i = 0; i < q.positions.size(); ++i) {
        EXPECT_EQ(q.uvs[i].x, q.positions[i].x + 0.5f);
        EXPECT_EQ(q.uvs[i].y, q.positions[i].y + 0.5f);
    }
}

TEST(MeshLibrary, CylinderUWrapsOnce) {
    const MeshData& m = *findMesh("cylinder");
    float lo = 1, hi = 0;
    for (size_t i = 0; i < m.positions.size(); ++i)
        if (std::fabs(m.normals[i].y) < 0.5f) {  // the side wall
            lo = std::min(lo, m.uvs[i].x);
            hi = std::max(hi, m.uvs[i].x);
            if (m.uvs[i].x == 0) {
                EXPECT_NEAR(m.positions[i].z, 0.5f, 1e-5f) << "u starts at +z";
            }
        }
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 1);
}

}  // namespace

// The scenery walls stand on their ring and stay cheap to draw; the hills go all the
// way round high enough to hide the far ground's edge.
TEST(MeshLibrary, SceneryRingsAreCheapAndHillsNeverDip) {
    for (const char* name : {"hill_ring", "skyline_ring"}) {
        const MeshData& m = *findMesh(name);
        EXPECT_LT(m.indices.size() / 3, 3000u) << name;
        for (const Vec3& p : m.positions) ASSERT_NEAR(std::hypot(p.x, p.z), 0.5f, 1e-4f) << name;
    }
    // Round the ring in steps of two degrees (the hills have a point every degree).
    float top[180] = {};
    for (const Vec3& p : findMesh("hill_ring")->positions) {
        // Halving the angle gives two-degree buckets, and adding 180 before the remainder keeps
        // the index from going negative. For example, 91 degrees gives floor(45.5) = 45, and -91
        // degrees gives floor(-45.5) = -46, which becomes 134.
        int i = (int(std::floor(std::atan2(-p.x, p.z) * kRad2Deg / 2)) + 180) % 180;
        top[i] = std::max(top[i], p.y);
    }
    // A bucket that no point fell into is still 0 and fails too, so a gap in the ring is caught
    // like a dip.
    for (int i = 0; i < 180; ++i) EXPECT_GE(top[i], 0.4f) << "hills at " << 2 * i << " degrees";
}
