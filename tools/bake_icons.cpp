// bake_icons: renders every catalogue firework with the game itself at the height of
// its show and writes it as a small square PNG named by its catalogue number, the
// name its sprite goes by in the menu:
//   bake_icons assets/icons            (all of them)
//   bake_icons /tmp/icons 5 15         (only numbers 5 and 15)
//   bake_icons /tmp/icons 9@250        (number 9, 250 frames after lighting)
// Each firework is placed on the stage and lit, the frames run at 60 per second, and
// then the camera is aimed at where the show's light is: the brightest part of its
// particles (and the firework itself while it still stands on the ground). The frame
// is rendered at twice the icon's size and averaged down.
// Exit code 0 when every icon was written, 1 on a render or write error, 2 on a wrong
// command line or an unknown number.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "backend/egl/OffscreenContext.h"
#include "backend/gl/Png.h"
#include "core/GameComponents.h"
#include "core/Pyrotechnics.h"
#include "core/PyrotechnicsController.h"
#include "engine/assets/SceneLoader.h"
#include "engine/math/Quat.h"
#include "engine/math/Random.h"
#include "engine/render/RenderComponents.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/StoredSettings.h"
#include "engine/scene/World.h"

namespace {

constexpr int kIcon = 128;
constexpr int kRender = 2 * kIcon;
constexpr float kFov = 30;  // narrow, so near and far parts of a burst keep their proportions

/// Frames from lighting to the picture: the moment each show looks most like itself.
struct Shot {
    int id;
    int frames;
    float reach = 0;  // > 0: the picture shows at most this many metres above the piece
};
const Shot kShots[] = {
    {1, 450},  {2, 455},  {3, 500},  {4, 450},  {5, 560},  {6, 560},  {7, 840},  {8, 186},  {9, 262},
    {10, 392}, {11, 660}, {12, 438, 4.5f}, {13, 55},  {14, 360}, {15, 520}, {16, 420, 4.5f}, {17, 660}, {18, 430},
};

struct Weighted {
    float v, w;
};

/// The value below which `q` of the total weight lies.
float quantile(std::vector<Weighted> xs, float q) {
    std::sort(xs.begin(), xs.end(), [](const Weighted& a, const Weighted& b) { return a.v < b.v; });
    double total = 0;
    for (const Weighted& x : xs) total += x.w;
    double acc = 0;
    for (const Weighted& x : xs) {
        acc += x.w;
        if (acc >= q * total) return x.v;
    }
    return xs.empty() ? 0 : xs.back().v;
}

/// Points the main camera at the show's light, seen level from the spectators' side.
void aim(eng::World& w, eng::Camera& cam, const eng::SceneObject& item, float reach) {
    const eng::Vec3 fwd = eng::Vec3{0, -0.12f, 1}.normalized();
    const eng::Vec3 right = eng::cross(eng::Vec3::up(), fwd).normalized();
    const eng::Vec3 up = eng::cross(fwd, right);
    std::vector<Weighted> xs, ys;
    eng::Vec3 centreSum{};
    double weightSum = 0;
    eng::RenderFrame f = eng::gatherRenderFrame(w, kRender, kRender);
    for (const eng::ParticleBatch& b : f.particles) {
        if (b.blend != eng::BlendMode::Additive) continue;  // light, not smoke
        for (const eng::PackedParticle& q : b.particles) {
            const eng::ParticleVertex p{q.position(), q.sizeValue(), q.color(), 0};
            float weight = std::max({p.color.r, p.color.g, p.color.b}) * p.color.a * p.size;
            if (weight <= 0) continue;
            xs.push_back({eng::dot(p.position, right), weight});
            ys.push_back({eng::dot(p.position, up), weight});
            centreSum += p.position * weight;
            weightSum += weight;
        }
    }
    // Smoke bombs glow little: their smoke is the show.
    if (weightSum < 50)
        for (const eng::ParticleBatch& b : f.particles)
            for (const eng::PackedParticle& q : b.particles) {
                const eng::ParticleVertex p{q.position(), q.sizeValue(), q.color(), 0};
                float weight = p.color.a * p.size;
                xs.push_back({eng::dot(p.position, right), weight});
                ys.push_back({eng::dot(p.position, up), weight});
                centreSum += p.position * weight;
                weightSum += weight;
            }
    float x0 = quantile(xs, 0.03f), x1 = quantile(xs, 0.97f);
    float y0 = quantile(ys, 0.03f), y1 = quantile(ys, 0.97f);
    eng::Vec3 depthRef = weightSum > 0 ? centreSum / float(weightSum) : item.transform().position();
    // A piece whose show stays near the ground is part of its picture; a cake's shells
    // burst too high for it, and a spent rocket lies below the ground.
    eng::Vec3 body = item.transform().position();
    if (body.y > -0.5f && depthRef.y - body.y < 6) {
        x0 = std::min(x0, eng::dot(body, right) - 0.4f), x1 = std::max(x1, eng::dot(body, right) + 0.4f);
        y0 = std::min(y0, eng::dot(body, up) - 0.2f), y1 = std::max(y1, eng::dot(body, up) + 0.6f);
        // A candle's column is too tall and thin for a square: its first stars say it.
        if (reach > 0) y1 = std::min(y1, eng::dot(body, up) + reach);
    }
    if (xs.empty()) x0 = x1 = eng::dot(body, right), y0 = y1 = eng::dot(body, up);
    const float half = std::max({x1 - x0, y1 - y0, 1.2f}) * 0.5f * 1.12f;
    const float depth = eng::dot(depthRef, fwd);
    const eng::Vec3 centre = right * ((x0 + x1) / 2) + up * ((y0 + y1) / 2) + fwd * depth;
    const float distance = half / std::tan(kFov * 0.5f * 3.14159265f / 180);
    cam.fieldOfView = kFov;
    cam.transform().setPosition(centre - fwd * distance);
    cam.transform().setRotation(eng::Quat::lookRotation(fwd));
}

/// Averages 2 x 2 blocks: the icon from its double-size render.
std::vector<uint8_t> halve(const std::vector<uint8_t>& px, int w, int h) {
    std::vector<uint8_t> out(size_t(w / 2) * size_t(h / 2) * 4);
    for (int y = 0; y < h / 2; ++y)
        for (int x = 0; x < w / 2; ++x)
            for (int c = 0; c < 4; ++c) {
                int s = 0;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx) s += px[(size_t(2 * y + dy) * size_t(w) + size_t(2 * x + dx)) * 4 + size_t(c)];
                out[(size_t(y) * size_t(w / 2) + size_t(x)) * 4 + size_t(c)] = uint8_t(c == 3 ? 255 : (s + 2) / 4);
            }
    return out;
}

bool bake(const Shot& shot, backend::Renderer& r, const std::filesystem::path& dir) {
    eng::World w;
    eng::StoredSettings settings;
    settings.setInt("WORKALPHA", 1);  // no first-run guidance in the pictures
    w.setSettings(&settings);
    w.input().setScreenSize(kRender, kRender);
    eng::random().reseed(7);
    eng::loadSceneFile(w, std::string(FW_ASSET_DIR) + "/stage.json");
    w.step(1.0 / 60);
    PyrotechnicsController* pc = PyrotechnicsController::Instance();
    if (!pc || !pc->GetPyroPrefById(shot.id)) {
        std::fprintf(stderr, "bake_icons: the stage has no catalogue firework %d\n", shot.id);
        return false;
    }
    pc->SelectAndSpawnPref(shot.id);
    Pyrotechnics* item = pc->SpawnedPyro();
    item->activ = true;
    for (int i = 0; i < shot.frames; ++i) w.step(1.0 / 60);
    eng::Camera* cam = eng::Camera::main();
    if (!cam) {
        std::fprintf(stderr, "bake_icons: the stage has no main camera\n");
        return false;
    }
    aim(w, *cam, item->object(), shot.reach);
    r.render(eng::gatherRenderFrame(w, kRender, kRender));
    std::vector<uint8_t> px;
    int pw = 0, ph = 0;
    if (!r.readPixels(px, pw, ph) || pw != kRender || ph != kRender) {
        std::fprintf(stderr, "bake_icons: could not read the frame of %d back\n", shot.id);
        return false;
    }
    std::string path = (dir / (std::to_string(shot.id) + ".png")).string(), err;
    if (!backend::writePng(path, kIcon, kIcon, halve(px, pw, ph), &err)) {
        std::fprintf(stderr, "bake_icons: %s: %s\n", path.c_str(), err.c_str());
        return false;
    }
    std::printf("%s\n", path.c_str());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER [NUMBER...]\n", argv[0]);
        return 2;
    }
    std::vector<Shot> shots;
    for (int i = 2; i < argc; ++i) {
        // NUMBER or NUMBER@FRAMES, the latter to try another moment of the show
        std::string arg = argv[i], number = arg.substr(0, arg.find('@'));
        const Shot* s = nullptr;
        for (const Shot& k : kShots)
            if (std::to_string(k.id) == number) s = &k;
        if (!s) {
            std::fprintf(stderr, "bake_icons: no catalogue number \"%s\" (1 to %zu)\n", number.c_str(), std::size(kShots));
            return 2;
        }
        Shot shot = *s;
        if (number.size() < arg.size()) {
            char* end = nullptr;
            long f = std::strtol(arg.c_str() + number.size() + 1, &end, 10);
            if (*end || f < 0 || f > 60 * 120) {
                std::fprintf(stderr, "bake_icons: \"%s\": frames must be a whole number from 0 to 7200\n", argv[i]);
                return 2;
            }
            shot.frames = int(f);
        }
        shots.push_back(shot);
    }
    if (shots.empty()) shots.assign(std::begin(kShots), std::end(kShots));
    const std::filesystem::path dir = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "bake_icons: cannot make %s: %s\n", dir.c_str(), ec.message().c_str());
        return 1;
    }
    eng::resetLogSinks(false);  // the fireworks' own log lines are not this tool's output
    registerGameComponents();
    std::string err;
    auto r = backend::OffscreenContext::createOffscreenRenderer(kRender, kRender, &err);
    if (!r) {
        std::fprintf(stderr, "bake_icons: no offscreen renderer: %s\n", err.c_str());
        return 1;
    }
    int failures = 0;
    for (const Shot& s : shots)
        if (!bake(s, *r, dir)) ++failures;
    return failures ? 1 : 0;
}
