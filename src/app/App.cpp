// The run of the program in four steps, each a member of AppRun: set-up (window
// check, script, trace, settings, seed, window, scene), wiring (what the harness,
// the renderer and the sound output do for the world), the frame loop, and finish
// (the WAV, the trace's exit line). A new option usually needs a line in Options.h,
// one in main.cpp and one wire... function here.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <thread>

#include "app/Desktop.h"
#include "app/FixedStep.h"
#include "app/Harness.h"
#include "app/IconSprites.h"
#include "app/Options.h"
#include "app/QualityChoice.h"
#include "app/Trace.h"
#include "backend/al/AlAudioOutput.h"
#include "backend/al/OfflineAudio.h"
#include "backend/egl/OffscreenContext.h"
#include "backend/gl/Png.h"
#include "backend/gl/Renderer.h"
#include "backend/Window.h"
#include "core/GameComponents.h"
#include "core/MainController.h"
#include "core/PyrotechnicsController.h"
#include "engine/assets/AssetWarmer.h"
#include "engine/assets/SceneLoader.h"
#include "engine/audio/AudioSystem.h"
#include "engine/render/RenderComponents.h"
#include "engine/runtime/HomeFolder.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/StoredSettings.h"
#include "engine/scene/World.h"
#include "host/DesktopHost.h"
#ifdef FW_HAVE_JVM
#include "host/jvm/JvmHost.h"
#endif
#include "host/LocalPages.h"
#include "engine/runtime/Resources.h"
#include "ui/GuideManager.h"
#include "ui/UIController.h"
#include "ui/UIelement_pyrotechnics.h"

#ifdef __EMSCRIPTEN__
#include "backend/web/WebPlatform.h"
#endif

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

// M mutes and unmutes, as desktop players expect; the stored audio setting is not touched.
void muteFromKeys(eng::World& world) {
    if (!world.input().getKeyDown("M")) return;
    world.audio().setMuted(!world.audio().muted());
    eng::log(world.audio().muted() ? "sound muted (M)" : "sound on (M)");
}

// N switches day and night: the game screen's own buttons where they exist, so they
// keep showing the other choice, else the main controller's light (a bare stage).
void dayNightFromKeys(eng::World& world) {
    if (!world.input().getKeyDown("N")) return;
    MainController* main = MainController::Instance();
    eng::Light* sun = main ? main->spotLight.get() : nullptr;
    if (!sun) return;
    bool day = !sun->object().activeSelf();
    if (UIController* ui = UIController::Instance())
        day ? ui->ChangleSkyboxToDay() : ui->ChangleSkyboxToNight();
    else
        main->EnableLight(day);
    eng::log(day ? "day (N)" : "night (N)");
}

void loadSettings(eng::StoredSettings& s, const std::string& path) {
    auto r = s.load(path);
    if (r.status == eng::StoredSettings::LoadStatus::Loaded || r.status == eng::StoredSettings::LoadStatus::Missing) return;
    eng::warning(r.message);
}

/// Prints "fireworks: <text>" on stderr: the program's own errors.
void fail(const std::string& text) { std::fprintf(stderr, "fireworks: %s\n", text.c_str()); }

namespace fs = std::filesystem;

/// `p` as a user would type it here: relative when it lies below the current folder,
/// single-quoted for the shell when it holds anything but plain path characters.
std::string forShell(const fs::path& p) {
    std::error_code ec;
    fs::path rel = fs::proximate(p, ec);
    std::string s = (!ec && !rel.empty() && *rel.begin() != "..") ? rel.string() : p.string();
    if (s.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/._-+") == std::string::npos)
        return s;
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

fs::path exampleScript() { return fs::path(FW_ASSET_DIR).parent_path() / "examples" / "one-rocket.jsonl"; }

/// A headless command that lights a rocket, for a machine without a display.
std::string headlessHint() {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    std::string bin = ec ? std::string("fireworks") : forShell(self);
    // A bare name would be looked up on the PATH, not here.
    if (!ec && bin.find('/') == std::string::npos) bin = "./" + bin;
    return bin + " --headless --script " + forShell(exampleScript()) + " --trace trace.jsonl";
}

/// Sends the process's stderr to /dev/null while it lives: the sound libraries print
/// their device probing there, which says nothing to a player.
class QuietStderr {
public:
    explicit QuietStderr(bool quiet) {
        if (!quiet) return;
        std::fflush(stderr);
        saved_ = ::dup(2);
        int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ < 0 || null < 0 || ::dup2(null, 2) < 0) {
            if (null >= 0) ::close(null);
            if (saved_ >= 0) ::close(saved_);
            saved_ = -1;
            return;
        }
        ::close(null);
    }
    ~QuietStderr() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        ::dup2(saved_, 2);
        ::close(saved_);
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_ = -1;
};

/// One run of the program. The world is declared after the trace that logs it and
/// the settings it reads, so its objects' destruction hooks still find both.
struct AppRun {
    explicit AppRun(const Options& o) : opt(o) {}

    const Options& opt;
    bool headless = opt.headless;
    std::vector<ScriptAction> actions;
    Trace trace;
    bool traceOpen = false;
    eng::StoredSettings settings;
    std::unique_ptr<host::Host> host;  // outlives the world, whose hooks may call it
    std::unique_ptr<backend::Window> window;
    std::unique_ptr<backend::Renderer> offscreen;  // headless frames: at start (--draw every), on the first screenshot (shots)
    std::future<backend::OffscreenContext::Made> offscreenAside;  // --draw every: made while the scene loads
    backend::NullRenderer nullRenderer;            // headless frames without pixels (--draw none)
    std::string soundDevice;                       // what the sound output plays on, for the console
    std::unique_ptr<eng::AssetWarmer> warmer;
    QualityChoice quality;
    FrameMeter meter;  // F3: the frame time in the window title
    bool showFrameTime = false;
    bool drawThisStep = true;  // the window shows only the last of a frame's catch-up steps
    bool shotPending = false;  // F12 was pressed: save the next frame the window shows
    std::string shotNote;      // what the last F12 did, for the on-screen line
    ScreenNotice notice;
    std::chrono::steady_clock::time_point lastShown = std::chrono::steady_clock::now();
    std::unique_ptr<backend::AudioOutput> audio;
    backend::OfflineAudioOutput* offline = nullptr;  // inside `audio` when rendering a WAV
    eng::World world;
    std::unique_ptr<Harness> harness;
    int frame = 0;
    int exitCode = 0;
    bool harnessFailed = false;
    bool firstShown = false;  // the page has been told of the first frame
    // The loop's clock: without a fixed frame time the window steps the world in steps
    // of 1/60 s of real time, as many as the wall clock asks (at most 0.1 s a frame); a
    // display faster than that shows the last step again.
    FixedStep realTime{1.0 / 60.0, 6};
    std::chrono::steady_clock::time_point lastPass;

    /// Everything before the first frame; an exit code when the run cannot start.
    std::optional<int> setUp();
    /// Connects the harness, the renderer and the sound output to the world.
    std::optional<int> wire();
    /// Steps frames until the frame count, a quit action, the window closing or the game quitting.
    void loop();
    /// One pass of the loop: the steps the clock asks for, drawing the last (or only a
    /// draw when none is due); false when the run ends. The browser calls it once per
    /// display frame.
    bool loopPass();
    /// Every clean end keeps what the player did; a failed script keeps nothing.
    void endLoop();
    /// Writes what the run produced; returns the process exit code.
    int finish();

    /// Ends a run that could not start, with its exit line in the trace.
    int abort(int code) {
        if (traceOpen) {
            trace.exit(0, code);
            trace.detachLog();
        }
        return code;
    }

    /// An exit code when the host cannot start.
    std::optional<int> setUpHost();
    void wireScreenshot();
    void wirePick();
    std::optional<int> wireAudio();
    std::optional<int> wireFrameOutput();
    /// The renderer headless frames and screenshots go to; nullptr with `error` when none can be had.
    backend::Renderer* headlessRenderer(std::string* error);
    void sayWindowOpen();
    /// Frames the run steps; -1: until the game or the window quits.
    int frameCount() const { return opt.frames >= 0 ? opt.frames : (headless ? 600 : -1); }
    void showFrameTimeInTitle();
    /// One frame of input and one step of the world; false when the run ends.
    bool stepFrame(double dt);
    /// F11 and Alt+Enter (full screen), F12 (screenshot), F3 (frame time).
    void desktopKeys();
    /// Draws the world as it stands into the window and shows it.
    void present();
    void renderTo(backend::Renderer& r, int w, int h) { r.render(eng::gatherRenderFrame(world, w, h)); }
};

std::optional<int> AppRun::setUp() {
    if (!headless && !backend::Window::displayAvailable()) {
        fail("no display found; run it headless instead, e.g.\n    " + headlessHint());
        return 1;
    }
    if (!opt.script.empty()) {
        try {
            actions = loadScript(opt.script);
            if (frameCount() >= 0) checkScriptEnd(actions, frameCount(), opt.script);
        } catch (const ScriptError& e) {
            fail(e.what());
            return 2;
        }
    }
    // The context and its programs for headless frames, the clips, and the textures
    // when frames will be drawn, are made on threads of their own while the rest starts up.
    if (headless && opt.draw == Options::Draw::Every)
        offscreenAside = backend::OffscreenContext::startOffscreenRenderer(opt.width, opt.height);
    registerGameComponents();
    loadIconSprites(std::string(FW_ASSET_DIR) + "/icons");
    bool draws = !headless || opt.draw == Options::Draw::Every ||
                 (opt.draw == Options::Draw::Shots && std::any_of(actions.begin(), actions.end(), [](const ScriptAction& a) {
                      return a.kind == "screenshot";
                  }));
    // No threads in the page: there the frames make what is left between them.
    // In a window no sound is made aside before the first frame is shown (one that is
    // asked for plays once it is made). A headless frame waits for the clips it plays,
    // such as the stage's air, so there the workers start on those at once.
    warmer = std::make_unique<eng::AssetWarmer>(eng::assetThreads(), draws, !headless);
#ifdef __EMSCRIPTEN__
    eng::StoredSettings::setSavedHook(backend::web::persistFiles);
#endif
    std::string err;
    if (!trace.open(opt.trace, &err)) {
        fail(err);
        return 2;
    }
    traceOpen = true;
    trace.attachLog(world);

    loadSettings(settings, opt.prefs.empty() ? eng::StoredSettings::defaultPath("fireworks") : opt.prefs);
    world.setSettings(&settings);
    uint64_t seed = opt.seedGiven ? opt.seed : uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
    eng::random().reseed(seed);
    world.audio().reseed(seed);
    // Headless frames are not real time: a seeded run gives the same trace and WAV
    // every time, with no sound starting late because a worker had not finished it.
    world.audio().setWaitForClips(headless);
    world.input().setScreenSize(opt.width, opt.height);

    if (!headless) {
        // The place the last run left, unless --size says otherwise.
        backend::WindowPlace saved = storedWindowPlace(settings);
        window = backend::Window::create("Fireworks", opt.width, opt.height, &err, opt.sizeGiven ? nullptr : &saved);
        if (!window) {
            fail("cannot open the window: " + err);
            return abort(1);
        }
    }

    if (auto code = setUpHost()) return abort(*code);
    try {
        eng::loadSceneFile(world, opt.scene.empty() ? defaultScene() : opt.scene);
    } catch (const eng::LoadError& e) {
        fail(e.what());
        return abort(2);
    }
    backend::Renderer* shown = window ? &window->renderer() : nullptr;
    quality = chooseQuality(opt.quality, settings, shown);
    if (!opt.quality.empty() && settings.getInt("QUALITY") != int(quality.quality) + 1) {
        storeQuality(settings, quality.quality);
        std::string why;
        if (!settings.save(&why)) eng::warning(why);
    }
    applyQuality(quality.quality, world, shown);
    if (headless && opt.script.empty())
        fail("no --script, so nothing is lit in this run; try --script " + forShell(exampleScript()));
    return std::nullopt;
}

// The native side the publisher layer talks to: options first, then stored overrides
// for what the options leave unset.
std::optional<int> AppRun::setUpHost() {
    host::HostConfig hc;
    hc.applyStored(settings);
    if (opt.channel) hc.channel = *opt.channel;
    if (opt.ads) host::parseAdAvailability(*opt.ads, hc.ads);
    if (opt.sdkDebug) hc.sdkDebug = true;
    if (opt.ownExit) hc.ownExitDialog = true;
    host::StatsLog stats(host::StatsLog::defaultPath());
    if (opt.host == "jvm") {
#ifdef FW_HAVE_JVM
        try {
            host = std::make_unique<host::jvm::JvmHost>(world, hc, stats);
        } catch (const host::jvm::JvmError& e) {
            fail("--host jvm: " + std::string(e.what()));
            return 1;
        }
#else
        fail("--host jvm: this build has no JVM host (no JDK was found when it was configured; "
             "run scripts/setup.sh and build again)");
        return 1;
#endif
    } else {
        host = std::make_unique<host::DesktopHost>(world, hc, stats);
    }
    host::HostHooks hooks;
    hooks.onCall = [this](const std::string& method, const nlohmann::json& args) {
        trace.nativeCall(world, method, args);
    };
    // Pages open in the player's browser only when there is a player at the screen.
    if (window)
        hooks.openPage = [](const std::string& page) {
            std::string why;
            if (!host::openLocalPage(page, &why)) eng::warning(why);
        };
    host->setHooks(std::move(hooks));
    return std::nullopt;
}

std::optional<int> AppRun::wire() {
    harness = std::make_unique<Harness>(std::move(actions), opt.script.empty() ? "script" : opt.script);
    wireScreenshot();
    wirePick();
    if (auto code = wireAudio()) return abort(*code);
    if (auto code = wireFrameOutput()) return abort(*code);
    return std::nullopt;
}

// A screenshot draws the frame as it stands before the frame's step, then reads it back.
void AppRun::wireScreenshot() {
    harness->screenshot = [this](const std::string& file, std::string* e) {
        backend::Renderer* r = window ? &window->renderer() : headlessRenderer(e);
        if (!r) return false;
        int w = world.input().screenWidth(), h = world.input().screenHeight();
        renderTo(*r, w, h);
        if (r == &nullRenderer) eng::warning("screenshot " + file + " is black: --draw none draws no pixels");
        std::vector<uint8_t> px;
        if (!r->readPixels(px, w, h)) {
            if (e) *e = "could not read the frame back";
            return false;
        }
        return backend::writePng(file, w, h, px, e);
    };
}

// What a tap on catalogue entry N does, without the catalogue on screen.
void AppRun::wirePick() {
    harness->pick = [](int id) {
        PyrotechnicsController* pc = PyrotechnicsController::Instance();
        if (!pc || !pc->GetPyroPrefById(id)) return false;
        // A tap on the catalogue's entry, lock or not; a stage without a catalogue
        // gets what the tap would do.
        if (UIController* ui = UIController::Instance())
            for (auto& e : ui->ui_pyroList)
                if (UIelement_pyrotechnics* entry = e.get(); entry && entry->Id() == id) {
                    entry->OnClick();
                    return true;
                }
        pc->SelectAndSpawnPref(id);
        if (UIController* ui = UIController::Instance()) ui->ToGame();
        GuideManager::inst().HideGuide();
        return true;
    };
}

std::optional<int> AppRun::wireAudio() {
    if (!headless) {
        std::string note;
        {
            QuietStderr quiet(!opt.verbose);
            audio = backend::AlAudioOutput::createDeviceOutput(&note);
        }
        soundDevice = note.starts_with("audio: ") ? note.substr(7) : note;
    } else if (!opt.audioOut.empty()) {
        std::string why;
        auto o = backend::OfflineAudioOutput::create(44100, &why);
        if (!o) {
            fail("cannot render sound offline: " + why);
            return 1;
        }
        offline = o.get();
        audio = std::move(o);
    }
    world.onAudio = [this] {
        if (audio) audio->submit(world.audio().gather(world), world.clock().unscaledDeltaTime);
    };
    return std::nullopt;
}

backend::Renderer* AppRun::headlessRenderer(std::string* error) {
    if (opt.draw == Options::Draw::None) return &nullRenderer;
    if (!offscreen) {
        if (offscreenAside.valid()) {
            backend::OffscreenContext::Made made = offscreenAside.get();
            offscreen = std::move(made.renderer);
            if (!offscreen && error) *error = made.error;
        } else {
            offscreen = backend::OffscreenContext::createOffscreenRenderer(opt.width, opt.height, error);
        }
        if (offscreen) offscreen->setQuality(eng::qualitySettings(quality.quality));
    }
    return offscreen.get();
}

// The window draws every frame; headless runs as --draw says: every frame offscreen,
// only for screenshots, or every frame into the null renderer (the frame is gathered,
// no GL context exists).
std::optional<int> AppRun::wireFrameOutput() {
    if (window) {
        world.onRender = [this] {
            if (drawThisStep) present();
        };
        sayWindowOpen();
        return std::nullopt;
    }
    if (opt.draw == Options::Draw::Shots) return std::nullopt;
    std::string err;
    backend::Renderer* r = headlessRenderer(&err);
    if (!r) {
        fail("cannot draw headless frames: " + err);
        return 1;
    }
    world.onRender = [this, r] { renderTo(*r, world.input().screenWidth(), world.input().screenHeight()); };
    return std::nullopt;
}

// One line that says the window is up and what it runs on.
void AppRun::sayWindowOpen() {
    eng::log("window open: " + std::to_string(window->width()) + "x" + std::to_string(window->height()) +
             " pixels, GL renderer " + window->renderer().rendererName() + ", quality " +
             eng::qualityName(quality.quality) + " (" + quality.why + "), " + window->pacing() +
             ", sound: " + (soundDevice.empty() ? "off" : soundDevice));
}

void AppRun::present() {
    renderTo(window->renderer(), world.input().screenWidth(), world.input().screenHeight());
    if (shotPending) {
        shotPending = false;
        std::string why;
        std::string path = saveScreenshot(window->renderer(), &why);
        if (!path.empty()) {
            eng::log("screenshot saved: " + path);
            const std::string home = eng::homeFolder();
            std::string shown = path;
            if (!home.empty() && path.starts_with(home + "/")) shown = "~" + path.substr(home.size());
            shotNote = "Screenshot saved to " + shown;
        } else {
            eng::warning("screenshot not saved: " + why);
            shotNote = "Screenshot not saved: " + why;
        }
    }
    window->swap();
    showFrameTimeInTitle();
}

void AppRun::desktopKeys() {
    eng::InputState& in = world.input();
    bool alt = in.getKey("LeftAlt") || in.getKey("RightAlt");
    if (in.getKeyDown("F11") || (alt && in.getKeyDown("Return"))) {
        window->setFullscreen(!window->fullscreen());
        in.setScreenSize(window->width(), window->height());
        eng::log(std::string(window->fullscreen() ? "full screen on: " : "full screen off: ") +
                 std::to_string(window->width()) + "x" + std::to_string(window->height()) + " pixels");
    }
    if (in.getKeyDown("F12")) shotPending = true;
    if (in.getKeyDown("F3")) {
        showFrameTime = !showFrameTime;
        if (!showFrameTime) window->setTitle("Fireworks");
    }
    // The line is made here, between steps, not while the frame is being drawn.
    if (!shotNote.empty()) notice.show(world, shotNote), shotNote.clear();
    notice.update(world);
}

void AppRun::showFrameTimeInTitle() {
    auto now = std::chrono::steady_clock::now();
    bool changed = meter.frame(std::chrono::duration<double>(now - lastShown).count());
    lastShown = now;
    if (showFrameTime && changed)
        window->setTitle("Fireworks - " + meter.text() + " - " + eng::qualityName(quality.quality));
}

bool AppRun::stepFrame(double dt) {
    trace.setFrame(frame);
    world.input().beginFrame();
    if (window) {
        window->pollEvents(world.input());
        pickFromKeys(world.input(), harness->pick);
    }
    if (world.input().quitRequested()) return false;
    if (!harness->beforeFrame(world, frame, trace, exitCode)) return false;
    muteFromKeys(world);
    dayNightFromKeys(world);
    if (window) desktopKeys();
    world.step(dt);
    // The first frame is drawn: the sounds may have the cores now.
    if (frame == 0 && warmer) warmer->startSounds();
    ++frame;
    if (world.quitRequested()) {
        exitCode = world.exitCode();
        return false;
    }
    return true;
}

bool AppRun::loopPass() {
    int frames = frameCount();
    double fixedDt = opt.dt > 0 ? opt.dt : (headless ? 1.0 / 60.0 : 0);
    auto more = [&] { return frames < 0 || frame < frames; };
    if (!more()) return false;
    try {
        int steps = 1;
        if (fixedDt <= 0) {
            auto now = std::chrono::steady_clock::now();
            steps = realTime.advance(std::chrono::duration<double>(now - lastPass).count());
            lastPass = now;
            if (steps == 0) {
                present();
                return true;
            }
        }
        for (int i = 0; i < steps; ++i) {
            if (!more()) return false;
            drawThisStep = i == steps - 1;
            if (!stepFrame(fixedDt > 0 ? fixedDt : realTime.step())) return false;
        }
        return more();
    } catch (const HarnessError& e) {
        fail(e.what());
        exitCode = 2;
        harnessFailed = true;
        return false;
    }
}

void AppRun::endLoop() {
    if (harnessFailed) return;
    // Every clean end (window closed, Exit, a quit action, the last frame) keeps what
    // the player did, such as the first-run marker and the ad unlocks, and where the
    // window stood.
    if (window) storeWindowPlace(settings, window->place());
    world.saveSettings();
}

void AppRun::loop() {
    lastPass = std::chrono::steady_clock::now();
    while (loopPass()) {
    }
    endLoop();
}

int AppRun::finish() {
    if (offline) {
        std::string werr;
        if (!offline->writeWav(opt.audioOut, &werr)) {
            fail(werr);
            if (exitCode == 0) exitCode = 1;
        }
    }
    trace.exit(frame, exitCode);
    trace.detachLog();
    return exitCode;
}

}  // namespace

#ifdef __EMSCRIPTEN__
// The page drives the frames, so the run outlives this call; it lives as long as the page.
int runApp(const Options& o) {
    auto* opt = new Options(o);
    auto* run = new AppRun(*opt);
    if (auto code = run->setUp()) return *code;
    if (auto code = run->wire()) return *code;
    run->lastPass = std::chrono::steady_clock::now();
    backend::web::runFrames(
        [run] {
            // What the workers make on the desktop is made here, a slice per frame.
            if (run->warmer) run->warmer->makeSome(0.004);
            bool more = run->loopPass();
            if (run->frame > 0 && !run->firstShown) {
                run->firstShown = true;
                backend::web::firstFrameShown();
            }
            return more;
        },
        [run] {
            run->endLoop();
            backend::web::pageEnded(run->finish());
        });
    return 0;
}
#else
int runApp(const Options& opt) {
    AppRun run(opt);
    if (auto code = run.setUp()) return *code;
    if (auto code = run.wire()) return *code;
    run.loop();
    return run.finish();
}
#endif

}  // namespace fw
