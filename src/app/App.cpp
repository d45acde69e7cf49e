#include <chrono>
#include <functional>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "app/Harness.h"
#include "app/Options.h"
#include "app/Trace.h"
#include "backend/al/AlAudioOutput.h"
#include "backend/al/OfflineAudio.h"
#include "backend/egl/OffscreenContext.h"
#include "backend/gl/Png.h"
#include "backend/sdl/SdlWindow.h"
#include "core/GameComponents.h"
#include "core/PyrotechnicsController.h"
#include "engine/assets/SceneLoader.h"
#include "engine/audio/AudioSystem.h"
#include "engine/render/RenderComponents.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/StoredSettings.h"
#include "engine/scene/World.h"
#include "ui/UIController.h"

namespace fw {

namespace {

std::string defaultScene() { return std::string(FW_ASSET_DIR) + "/scene.json"; }

// Until the catalogue screen exists, the desktop places fireworks from the number
// keys: 1-9 and 0 for entries 1 to 10, with left Shift for 11 to 20.
void pickFromKeys(const eng::InputState& in, const std::function<bool(int)>& pick) {
    for (int d = 0; d <= 9; ++d) {
        if (!in.getKeyDown(std::to_string(d))) continue;
        int id = (d == 0 ? 10 : d) + (in.getKey("LeftShift") ? 10 : 0);
        if (!pick(id)) eng::log("no catalogue firework " + std::to_string(id));
    }
}

void loadSettings(eng::StoredSettings& s, const std::string& path) {
    auto r = s.load(path);
    if (r.status == eng::StoredSettings::LoadStatus::Loaded || r.status == eng::StoredSettings::LoadStatus::Missing) return;
    eng::warning(r.message);
}

}  // namespace

int runApp(const Options& opt) {
    bool headless = opt.headless;
    std::unique_ptr<backend::SdlWindow> window;
    if (!headless) {
        if (!backend::SdlWindow::displayAvailable()) {
            std::fprintf(stderr,
                         "fireworks: no display found; run it headless instead, e.g. "
                         "fireworks --headless --frames 600 --script run.jsonl --trace trace.jsonl\n");
            return 1;
        }
    }

    std::vector<ScriptAction> actions;
    if (!opt.script.empty()) {
        try {
            actions = loadScript(opt.script);
        } catch (const ScriptError& e) {
            std::fprintf(stderr, "fireworks: %s\n", e.what());
            return 2;
        }
    }

    Trace trace;
    std::string err;
    if (!trace.open(opt.trace, &err)) {
        std::fprintf(stderr, "fireworks: %s\n", err.c_str());
        return 2;
    }

    eng::World world;
    trace.attachLog(world);
    eng::StoredSettings settings;
    loadSettings(settings, opt.prefs.empty() ? eng::StoredSettings::defaultPath("fireworks") : opt.prefs);
    world.setSettings(&settings);
    uint64_t seed = opt.seedGiven ? opt.seed : uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
    eng::random().reseed(seed);
    world.input().setScreenSize(opt.width, opt.height);

    if (!headless) {
        window = backend::SdlWindow::create("Fireworks", opt.width, opt.height, &err);
        if (!window) {
            std::fprintf(stderr, "fireworks: cannot open the window: %s\n", err.c_str());
            return 1;
        }
    }

    registerGameComponents();
    std::string scene = opt.scene.empty() ? defaultScene() : opt.scene;
    try {
        eng::loadSceneFile(world, scene);
    } catch (const eng::LoadError& e) {
        std::fprintf(stderr, "fireworks: %s\n", e.what());
        trace.exit(0, 2);
        trace.detachLog();
        return 2;
    }

    // Frames are drawn in the window every frame; headless only when a screenshot asks.
    std::unique_ptr<backend::Renderer> offscreen;
    auto renderTo = [&](backend::Renderer& r, int w, int h) { r.render(eng::gatherRenderFrame(world, w, h)); };
    Harness harness(std::move(actions), opt.script.empty() ? "script" : opt.script);
    harness.screenshot = [&](const std::string& file, std::string* e) {
        backend::Renderer* r = window ? &window->renderer() : nullptr;
        if (!r) {
            if (!offscreen) offscreen = backend::OffscreenContext::createOffscreenRenderer(opt.width, opt.height, e);
            if (!offscreen) return false;
            r = offscreen.get();
        }
        int w = world.input().screenWidth(), h = world.input().screenHeight();
        renderTo(*r, w, h);
        std::vector<uint8_t> px;
        if (!r->readPixels(px, w, h)) {
            if (e) *e = "could not read the frame back";
            return false;
        }
        return backend::writePng(file, w, h, px, e);
    };

    // What a tap on catalogue entry N does, without the catalogue on screen.
    harness.pick = [](int id) {
        PyrotechnicsController* pc = PyrotechnicsController::Instance();
        if (!pc || !pc->GetPyroPrefById(id)) return false;
        pc->SelectAndSpawnPref(id);
        if (UIController* ui = UIController::Instance()) ui->ToGame();
        // The entry's tap also hides the first-run guide; there is none to hide yet.
        return true;
    };

    std::unique_ptr<backend::AudioOutput> audio;
    backend::OfflineAudioOutput* offline = nullptr;
    if (!headless) {
        std::string note;
        audio = backend::AlAudioOutput::createDeviceOutput(&note);
        if (!note.empty()) eng::log(note);
    } else if (!opt.audioOut.empty()) {
        std::string why;
        auto o = backend::OfflineAudioOutput::create(44100, &why);
        if (!o) {
            std::fprintf(stderr, "fireworks: cannot render sound offline: %s\n", why.c_str());
            return 1;
        }
        offline = o.get();
        audio = std::move(o);
    }
    world.onRender = [&] {
        if (window) {
            renderTo(window->renderer(), world.input().screenWidth(), world.input().screenHeight());
            window->swap();
        }
    };
    world.onAudio = [&] {
        if (audio) audio->submit(world.audio().gather(world), world.clock().unscaledDeltaTime);
    };

    int frames = opt.frames >= 0 ? opt.frames : (headless ? 600 : -1);
    double fixedDt = opt.dt > 0 ? opt.dt : (headless ? 1.0 / 60.0 : 0);
    int exitCode = 0;
    int frame = 0;
    auto last = std::chrono::steady_clock::now();
    try {
        for (; frames < 0 || frame < frames; ++frame) {
            trace.setFrame(frame);
            world.input().beginFrame();
            if (window) {
                window->pollEvents(world.input());
                pickFromKeys(world.input(), harness.pick);
            }
            if (world.input().quitRequested()) break;
            if (!harness.beforeFrame(world, frame, trace, exitCode)) break;
            double dt = fixedDt;
            if (dt <= 0) {
                auto now = std::chrono::steady_clock::now();
                dt = std::min(0.1, std::chrono::duration<double>(now - last).count());
                last = now;
            }
            world.step(dt);
            if (world.quitRequested()) {
                exitCode = world.exitCode();
                ++frame;
                break;
            }
        }
    } catch (const HarnessError& e) {
        std::fprintf(stderr, "fireworks: %s\n", e.what());
        exitCode = 2;
    }
    if (offline) {
        std::string werr;
        if (!offline->writeWav(opt.audioOut, &werr)) {
            std::fprintf(stderr, "fireworks: %s\n", werr.c_str());
            if (exitCode == 0) exitCode = 1;
        }
    }
    trace.exit(frame, exitCode);
    trace.detachLog();
    return exitCode;
}

}  // namespace fw
