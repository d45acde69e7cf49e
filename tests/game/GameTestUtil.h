// Shared set-up for the game tests: a fresh world per test with the game's
// components registered, frame stepping with per-frame input, pointer taps through
// the camera's ray caster, the real assets, and scratch folders.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

#include "core/GameComponents.h"
#include "engine/assets/SceneLoader.h"
#include "engine/math/Quat.h"
#include "engine/physics/Collider.h"
#include "engine/render/RenderComponents.h"
#include "engine/runtime/Log.h"
#include "engine/scene/World.h"

namespace gt {

inline const std::string kAssets = FW_ASSET_DIR;
inline constexpr double kFrame = 1.0 / 60;

/// One frame; `input` sets what happens during it, after last frame's presses are cleared.
template <class F>
void frame(eng::World& w, double dt, F&& input) {
    w.input().beginFrame();
    input(w.input());
    w.step(dt);
}
inline void frame(eng::World& w, double dt = kFrame) {
    frame(w, dt, [](eng::InputState&) {});
}

/// Presses the left button on the object's projected collider centre, releases next frame.
inline void tap(eng::World& w, eng::SceneObject& o, double dt = kFrame) {
    auto* col = o.getComponent<eng::Collider>();
    ASSERT_NE(col, nullptr) << o.path() << " has no collider to aim at";
    eng::Camera* cam = eng::Camera::main();
    ASSERT_NE(cam, nullptr);
    w.input().setScreenSize(1280, 720);
    eng::Vec3 sp = cam->worldToScreenPoint(col->worldCenter());
    ASSERT_GT(sp.z, 0) << "behind the camera";
    ASSERT_TRUE(sp.x >= 0 && sp.x <= 1280 && sp.y >= 0 && sp.y <= 720) << "off screen: " << sp.x << ", " << sp.y;
    frame(w, dt, [&](eng::InputState& in) {
        in.setMousePosition({sp.x, sp.y});
        in.mouseButton(0, true);
    });
    frame(w, dt, [](eng::InputState& in) { in.mouseButton(0, false); });
}

/// A scene root by name, active or not (a search by name finds active objects only).
inline eng::SceneObject* rootNamed(eng::World& w, const std::string& name) {
    for (eng::SceneObject* o : w.roots())
        if (o->name == name) return o;
    return nullptr;
}

/// Registration must precede the world's first load, hence a base constructed first.
/// The console sink goes too: tests read the log through LogCapture.
struct Registered {
    Registered() {
        registerGameComponents();
        eng::resetLogSinks(false);
    }
};

class GameTest : public ::testing::Test {
    Registered registered_;

protected:
    eng::World w;

    template <class F>
    void frame(double dt, F&& input) {
        gt::frame(w, dt, std::forward<F>(input));
    }
    void frame(double dt = kFrame) { gt::frame(w, dt); }
    void frames(int n, double dt = kFrame) {
        for (int i = 0; i < n; ++i) gt::frame(w, dt);
    }
    void tap(eng::SceneObject& o, double dt = kFrame) { gt::tap(w, o, dt); }
    /// Every template of the game's asset folder.
    void loadAssetTemplates() { eng::loadTemplateFolder(w, kAssets + "/templates"); }
};

/// Degrees between two rotations, in double so that tiny differences do not read as 0.04.
inline double angleDiff(const eng::Quat& a, const eng::Quat& b) {
    double d = std::fabs(double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z + double(a.w) * b.w);
    double na = std::sqrt(double(a.x) * a.x + double(a.y) * a.y + double(a.z) * a.z + double(a.w) * a.w);
    double nb = std::sqrt(double(b.x) * b.x + double(b.y) * b.y + double(b.z) * b.z + double(b.w) * b.w);
    d = std::min(1.0, d / (na * nb));
    return 2 * std::acos(d) * 57.29577951308232;
}

inline bool near(const eng::Vec3& a, const eng::Vec3& b, float eps = 1e-4f) {
    return std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps && std::fabs(a.z - b.z) <= eps;
}

/// A fresh folder per test under FW_TEST_TMP (or the system temp folder).
inline std::filesystem::path scratchDir() {
    namespace fs = std::filesystem;
    const char* env = std::getenv("FW_TEST_TMP");
    fs::path base = env && *env ? fs::path(env) : fs::temp_directory_path() / "fw-tests";
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name)
        if (c == '/') c = '_';
    fs::path dir = base / ("game-" + std::to_string(::getpid())) / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

}  // namespace gt

namespace eng {
// Readable failures for the math types.
inline void PrintTo(const Vec3& v, std::ostream* os) { *os << "(" << v.x << ", " << v.y << ", " << v.z << ")"; }
inline void PrintTo(const Color& c, std::ostream* os) { *os << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")"; }
}  // namespace eng
