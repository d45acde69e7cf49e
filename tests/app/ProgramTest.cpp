// The program as a user runs it: the walking-skeleton rocket show through the
// headless harness, its trace, its screenshots, and clear errors for bad input.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stb/stb_image.h>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

// Launches the built program as a separate process and judges it by exit code, console text,
// trace, screenshots and settings file. A test first takes a scratch folder, writes its scripts or
// scenes there, runs the program through the shell, then reads the files back. The folder is wiped
// when it is taken, so that comes before any file is written. Launches that share a folder
// overwrite the same output.txt, so its text is kept in the result. Environment changes pass to
// the launched program and are undone afterwards.
fs::path tmpDir(const std::string& name) {
    const char* base = std::getenv("FW_TEST_TMP");
    fs::path p = fs::path(base ? base : fs::temp_directory_path().string()) /
                 ("program_" + name + "_" + std::to_string(::getpid()));
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}

// A file that cannot be opened gives an empty string, so its absence shows up as a failed
// comparison or search. Binary mode keeps the bytes exact for the tests that compare whole files.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The temporary stream closes at the end of the statement, so the text is on disk before the
// program is launched.
void write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

struct RunResult {
    // The exit code, or -1 when the command did not exit normally, so that such an end is not
    // taken for 0.
    int code;
    std::string output;  // stdout and stderr together
    std::string cmd;     // what ran, for failure messages
};

// The shell splits args into words, which lets a caller pass an empty argument as ''. Standard
// output is redirected first and standard error joined to it after; the other way round, the
// errors would miss the file.
RunResult run(const std::string& args, const fs::path& dir) {
    fs::path out = dir / "output.txt";
    std::string cmd = std::string(FW_BINARY) + " " + args + " > " + out.string() + " 2>&1";
    int status = std::system(cmd.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(out), cmd};
}

// Parses one JSON value per line. A malformed line throws and fails the test, while a missing file
// gives an empty list, so callers check for that before using back().
std::vector<Json> readTrace(const fs::path& p) {
    std::vector<Json> lines;
    std::ifstream in(p);
    for (std::string l; std::getline(in, l);) lines.push_back(Json::parse(l));
    return lines;
}

// Returns a pointer into the snapshot, valid only while that snapshot lives, or null if no object
// has the path. A child is addressed through its parent, as in "Rocket/FIT".
const Json* findObject(const Json& snapshot, const std::string& path) {
    for (const Json& o : snapshot["objects"])
        if (o["path"] == path) return &o;
    return nullptr;
}

// The stage with one rocket standing at the origin, ready to be tapped.
const std::string kRocketScene = std::string(FW_ASSET_DIR) + "/rocket_scene.json";

// From 300 to 500 the snapshots are 40 frames apart, because the climb can be seen only if at
// least two of them catch the rocket in flight. Frame 899 is the last of a 900-frame run, counted
// from 0.
const char* kShowScript = R"({"at":0,"do":"snapshot"}
{"at":30,"do":"click","object":"Rocket"}
{"at":100,"do":"snapshot"}
{"at":200,"do":"snapshot"}
{"at":300,"do":"snapshot"}
{"at":340,"do":"snapshot"}
{"at":380,"do":"snapshot"}
{"at":420,"do":"snapshot"}
{"at":460,"do":"snapshot"}
{"at":500,"do":"snapshot"}
{"at":899,"do":"snapshot"}
)";

}  // namespace

// The two runs differ only in the name of their trace file, so a clock time or a memory address
// that got into the trace would break the byte comparison.
TEST(Program, RocketShowThroughTheHarnessIsTracedAndRepeatable) {
    fs::path dir = tmpDir("show");
    write(dir / "s.jsonl", kShowScript);
    std::string args = "--headless --frames 900 --dt 0.0166667 --seed 7 --scene " + kRocketScene + " --script " +
                       (dir / "s.jsonl").string() +
                       " --prefs " + (dir / "prefs.json").string() + " --trace ";
    RunResult a = run(args + (dir / "a.jsonl").string(), dir);
    ASSERT_EQ(a.code, 0) << a.cmd << "\n" << a.output;
    RunResult b = run(args + (dir / "b.jsonl").string(), dir);
    ASSERT_EQ(b.code, 0) << b.cmd << "\n" << b.output;
    EXPECT_EQ(slurp(dir / "a.jsonl"), slurp(dir / "b.jsonl")) << "same seed and script must give the same trace";

    auto trace = readTrace(dir / "a.jsonl");
    ASSERT_FALSE(trace.empty());
    int ignitionFrame = -1;
    std::vector<Json> snaps;
    for (auto& l : trace) {
        // A later ignition message overwrites the frame, so a second lighting would also fail the
        // check for 31.
        if (l["kind"] == "log" && l["text"] == "点火") ignitionFrame = l["frame"];
        if (l["kind"] == "snapshot") snaps.push_back(l);
    }
    EXPECT_EQ(ignitionFrame, 31) << "lit on the release, a frame after the press";
    EXPECT_EQ(trace.back()["kind"], "exit");
    EXPECT_EQ(trace.back()["code"], 0);

    // Follow the fuse and the rocket through the snapshots.
    int fuseOutAt = -1, burstAt = -1;
    // Negative until a snapshot has caught the rocket in flight, so the first height is stored
    // without being compared.
    float lastY = -1;
    bool climbed = false;
    for (const Json& s : snaps) {
        const Json* fuse = findObject(s, "Rocket/FIT");
        const Json* root = findObject(s, "Rocket");
        ASSERT_TRUE(fuse && root);
        const Json& r = (*root)["components"]["rocket"];
        bool fitStop = (*fuse)["components"]["fitil"]["fit_stop"];
        if (fitStop && fuseOutAt < 0) fuseOutAt = s["frame"];
        if (!fitStop) {
            EXPECT_FALSE(r["start"].get<bool>()) << "the rocket waits for its fuse";
        }
        float y = (*root)["position"][1];
        if (r["start"].get<bool>() && !r["stop"].get<bool>()) {
            // A gain of more than one unit is asked for: from 3 to 3.5 would not count as
            // climbing, from 3 to 4.5 would.
            if (lastY >= 0 && y > lastY + 1) climbed = true;
            lastY = y;
        }
        if (r["stop"].get<bool>() && burstAt < 0) {
            burstAt = s["frame"];
            // Once stopped, the rocket object itself is at this fixed place, so the height of the
            // burst is checked on BurstPeony further down. The JSON library compares whole numbers
            // and floats by value, so 0 matches 0.0.
            EXPECT_EQ((*root)["position"], Json::array({0, -2, 0}));
        }
    }
    EXPECT_GT(fuseOutAt, 30) << "the fuse burns out after its creep and countdown";
    EXPECT_TRUE(climbed) << "the rocket climbs between snapshots";
    // Both are frames of snapshots, not of the events themselves, so the fuse's end and the burst
    // must be seen in different snapshots. A burst that was never seen stays at -1 and fails here.
    EXPECT_GT(burstAt, fuseOutAt);
    // The burst and its smoke stay in the air.
    const Json& last = snaps.back();
    const Json* burst = findObject(last, "BurstPeony");
    ASSERT_TRUE(burst);
    EXPECT_EQ((*burst)["tag"], "Exp");
    EXPECT_GT((*burst)["position"][1].get<float>(), 15.0f);
    EXPECT_TRUE(findObject(last, "BurstSmoke"));
}

namespace {
struct Image {
    int w = 0, h = 0;
    std::vector<unsigned char> px;
    // Mean of the brightest channel over a rectangle (fractions of the image).
    float brightness(float x0, float y0, float x1, float y1) const {
        double sum = 0;
        int n = 0;
        // Rows count from the top and the end is left out: for a height of 360, the range 0 to 0.5
        // covers rows 0 to 179.
        for (int y = int(y0 * h); y < int(y1 * h); ++y)
            for (int x = int(x0 * w); x < int(x1 * w); ++x) {
                const unsigned char* p = &px[size_t(y * w + x) * 4];
                sum += std::max({p[0], p[1], p[2]});
                ++n;
            }
        // An empty rectangle or an image that did not load gives 0 instead of a division by zero.
        // That reads as perfectly dark, so callers check the image size first.
        return n ? float(sum / n) : 0;
    }
    // Count of strongly coloured (saturated, bright) pixels.
    int colouredPixels() const {
        int n = 0;
        for (size_t i = 0; i + 3 < px.size(); i += 4) {
            int mx = std::max({px[i], px[i + 1], px[i + 2]}), mn = std::min({px[i], px[i + 1], px[i + 2]});
            // A pixel of (200, 100, 90) counts, with a maximum of 200 and a spread of 110. White
            // has a spread of 0 and a dim (100, 0, 0) misses the first limit, so neither counts.
            if (mx > 140 && mx - mn > 70) ++n;
        }
        return n;
    }
};
// Asks for four channels whatever the file holds, since the pixel arithmetic above steps by 4. The
// pixels are copied so that stb's buffer can be freed here. If loading fails, px stays empty.
Image loadPng(const fs::path& p) {
    Image img;
    int c;
    unsigned char* d = stbi_load(p.string().c_str(), &img.w, &img.h, &c, 4);
    if (d) {
        img.px.assign(d, d + size_t(img.w * img.h * 4));
        stbi_image_free(d);
    }
    return img;
}
}  // namespace

TEST(Program, ScreenshotsShowTheRocketThenColouredSparksOnTheNightSky) {
    fs::path dir = tmpDir("shots");
    write(dir / "s.jsonl", R"({"at":10,"do":"screenshot","file":")" + (dir / "before.png").string() + R"("}
{"at":30,"do":"click","object":"Rocket"}
{"at":480,"do":"screenshot","file":")" + (dir / "burst.png").string() + R"("}
)");
    RunResult r = run("--headless --frames 490 --seed 7 --size 640x360 --scene " + kRocketScene + " --script " +
                          (dir / "s.jsonl").string() +
                    " --prefs " + (dir / "prefs.json").string(),
                dir);
    ASSERT_EQ(r.code, 0) << r.cmd << "\n" << r.output;
    Image before = loadPng(dir / "before.png"), burst = loadPng(dir / "burst.png");
    // A screenshot that was not written would have width 0 and pass the darkness checks below, so
    // the sizes are asserted before them.
    ASSERT_EQ(before.w, 640);
    ASSERT_EQ(burst.h, 360);
    EXPECT_LT(before.brightness(0, 0, 1, 0.5f), 40) << "a dark night sky";
    EXPECT_LT(before.colouredPixels(), 50) << "nothing burns before the tap";
    EXPECT_GT(burst.colouredPixels(), 200) << "coloured sparks after the burst";
}

// Drawing is output only: every --draw mode steps the same run, and `none` works
// where no GL can be had at all (the EGL vendor list points nowhere), with a black shot.
TEST(Program, DrawModesStepTheSameRunAndNoneNeedsNoGl) {
    fs::path dir = tmpDir("draw");
    write(dir / "s.jsonl", R"({"at":30,"do":"click","object":"Rocket"}
{"at":200,"do":"snapshot"}
{"at":250,"do":"screenshot","file":")" + (dir / "shot.png").string() + R"("}
)");
    std::string common = "--headless --frames 260 --seed 7 --size 160x90 --scene " + kRocketScene + " --script " +
                         (dir / "s.jsonl").string() +
                         " --prefs " + (dir / "prefs.json").string();
    std::string traces[3];
    const char* modes[] = {"every", "shots", "none"};
    for (int i = 0; i < 3; ++i) {
        // The trace name is the same for the three modes, so each trace is read into memory before
        // the next run replaces it.
        RunResult r = run(common + " --draw " + modes[i] + " --trace " + (dir / "t.jsonl").string(), dir);
        ASSERT_EQ(r.code, 0) << r.cmd << "\n" << r.output;
        traces[i] = slurp(dir / "t.jsonl");
    }
    // none warns in the log that its screenshot is black; nothing else may differ.
    auto withoutBlackNote = [](std::string t) {
        // Works on its own copy and puts a newline after each line it keeps, so the result can
        // equal another trace only if that one ends in a newline too.
        std::stringstream in(t), out;
        for (std::string l; std::getline(in, l);)
            if (l.find("is black: --draw none") == std::string::npos) out << l << "\n";
        return out.str();
    };
    // Shows that the run got as far as lighting the rocket, so the comparisons below are not
    // between empty or idle traces.
    EXPECT_NE(traces[0].find("点火"), std::string::npos);
    EXPECT_EQ(traces[0], traces[1]);
    EXPECT_EQ(withoutBlackNote(traces[2]), traces[1]);
    EXPECT_NE(traces[2], traces[1]) << "none says its screenshot is black";

    // Runs with no EGL vendor to load: any attempt at a GL context fails.
    auto runNoGl = [&](const std::string& args) {
        // The launched program inherits this variable, which names a file the test never creates.
        // It is removed right after the run, so that later launches find their GL again.
        setenv("__EGL_VENDOR_LIBRARY_FILENAMES", (dir / "none.json").c_str(), 1);
        RunResult r = run(args, dir);
        unsetenv("__EGL_VENDOR_LIBRARY_FILENAMES");
        return r;
    };
    // The earlier runs left a picture under this name. With it gone, the shot loaded below can
    // only come from the run without GL.
    fs::remove(dir / "shot.png");
    RunResult none = runNoGl(common + " --draw none");
    EXPECT_EQ(none.code, 0) << none.cmd << "\n" << none.output;
    Image shot = loadPng(dir / "shot.png");
    ASSERT_EQ(shot.w, 160);
    EXPECT_LT(shot.brightness(0, 0, 1, 1), 1) << "black";
    // The same setting with drawing on: the run ends with 1 because GL cannot be had, whereas
    // refused arguments and input end with 2.
    RunResult every = runNoGl(common + " --draw every");
    EXPECT_EQ(every.code, 1) << "every needs GL from the start: " << every.output;
    EXPECT_NE(every.output.find("cannot draw headless frames"), std::string::npos) << every.output;

    // Without --headless the program is asked for a window, and --draw none is then a refused
    // argument, hence 2.
    RunResult window = run("--draw none --frames 1", dir);
    EXPECT_EQ(window.code, 2) << "a window draws every frame: " << window.output;
}

TEST(Program, BadInputGetsAClearErrorAndNonZeroExit) {
    fs::path dir = tmpDir("bad");
    std::string stage = slurp(fs::path(FW_ASSET_DIR) / "stage.json");
    std::string bad = stage;
    // The 13 characters are the field name with its two quotes. If the stage had no such field,
    // find would give npos and replace would throw, so the test cannot go on with an unspoilt
    // scene.
    bad.replace(bad.find("\"fieldOfView\""), 13, "\"fieldOfVeiw\"");
    write(dir / "stage.json", bad);
    // Puts the same templates folder beside the copied stage as the original has, so the misspelt
    // field stays the only difference.
    fs::create_directory_symlink(fs::path(FW_ASSET_DIR) / "templates", dir / "templates");
    RunResult r = run("--headless --frames 5 --scene " + (dir / "stage.json").string() + " --prefs " +
                          (dir / "prefs.json").string(),
                      dir);
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.output.find("stage.json: Main Camera: Camera: unknown field \"fieldOfVeiw\""), std::string::npos)
        << r.cmd << "\n" << r.output;

    // The first line is valid and the second is not, so the message has to give the number of the
    // faulty line and not just the file.
    write(dir / "bad.jsonl", "{\"at\":0,\"do\":\"snapshot\"}\n{\"at\":1,\"do\":\"clik\",\"object\":\"Rocket\"}\n");
    r = run("--headless --frames 5 --script " + (dir / "bad.jsonl").string(), dir);
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.output.find("bad.jsonl:2:"), std::string::npos) << r.cmd << "\n" << r.output;

    // This script is well formed and only its target does not exist; the pick below is likewise
    // well formed but has an unknown id.
    write(dir / "ghost.jsonl", "{\"at\":1,\"do\":\"click\",\"object\":\"Nobody\"}\n");
    r = run("--headless --frames 5 --prefs " + (dir / "prefs.json").string() + " --script " +
                (dir / "ghost.jsonl").string(),
            dir);
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.output.find("ghost.jsonl:1: no active object named \"Nobody\""), std::string::npos) << r.cmd << "\n" << r.output;

    write(dir / "pick.jsonl", "{\"at\":1,\"do\":\"pick\",\"id\":42}\n");
    r = run("--headless --frames 5 --prefs " + (dir / "prefs.json").string() + " --script " +
                (dir / "pick.jsonl").string(),
            dir);
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.output.find("pick.jsonl:1: no catalogue firework with id 42"), std::string::npos) << r.cmd << "\n" << r.output;

    // Here just a non-zero code and the option's name are asked for, not exactly 2 as in the cases
    // above.
    r = run("--headless --size 12by7", dir);
    EXPECT_NE(r.code, 0);
    EXPECT_NE(r.output.find("--size"), std::string::npos) << r.cmd << "\n" << r.output;
}

// The first-run marker, set by placing firework 1, is kept however a run ends cleanly.
TEST(Program, StoredSettingsAreWrittenAtEveryCleanEnd) {
    fs::path dir = tmpDir("keep");
    struct End {
        const char* name;
        const char* script;
        const char* frames;
    };
    for (End e : {End{"last frame", R"({"at":1,"do":"pick","id":1})", "5"},
                  End{"quit action", "{\"at\":1,\"do\":\"pick\",\"id\":1}\n{\"at\":3,\"do\":\"quit\"}", "100"}}) {
        // The frame count doubles as the file name, giving 5.json and 100.json. With separate
        // files, the marker stored by the first case cannot make the second one pass.
        fs::path prefs = dir / (std::string(e.frames) + ".json");
        write(dir / "s.jsonl", std::string(e.script) + "\n");
        RunResult r = run(std::string("--headless --frames ") + e.frames + " --script " + (dir / "s.jsonl").string() +
                              " --prefs " + prefs.string(),
                          dir);
        ASSERT_EQ(r.code, 0) << r.cmd << "\n" << r.output;
        EXPECT_NE(slurp(prefs).find("\"WORKALPHA\": 1"), std::string::npos) << e.name << ": " << slurp(prefs);
    }
}

// Damaged settings do not stop the program as a damaged scene or script does: it exits with 0, and
// the old bytes must turn up unchanged in a file with .corrupt added to its name.
TEST(Program, GarbageSettingsStartWithDefaultsAndAreKeptAside) {
    fs::path dir = tmpDir("prefs");
    const std::string garbage = "\x01\x02 not settings {{{";
    write(dir / "prefs.json", garbage);
    RunResult r = run("--headless --frames 3 --prefs " + (dir / "prefs.json").string(), dir);
    EXPECT_EQ(r.code, 0) << r.cmd << "\n" << r.output;
    EXPECT_NE(r.output.find("starting with defaults"), std::string::npos) << r.cmd << "\n" << r.output;
    EXPECT_EQ(slurp(dir / "prefs.json.corrupt"), garbage) << "the garbage is kept aside untouched";
}

// Input that once crashed, hung or was taken silently: each is refused before the run,
// with exit code 2 and a short message.
TEST(Program, HostileInputIsRefusedWithExitTwoAndAShortMessage) {
    fs::path dir = tmpDir("hostile");
    fs::create_directories(dir / "home" / "fireworks");
    const std::string real = "{\n  \"WORKALPHA\": 1\n}\n";
    write(dir / "home" / "fireworks" / "settings.json", real);
    // The action asks for exit code 9, so a run that carried it out could not be confused with the
    // refusal's 2. With 120 frames the last one is 119, far short of 5000.
    write(dir / "late.jsonl", "{\"at\":5000,\"do\":\"quit\",\"code\":9}\n");
    write(dir / "wipe.jsonl", "{\"at\":1,\"do\":\"key\",\"key\":\"D\",\"state\":\"down\"}\n");
    // 1e400 is beyond the largest double, about 1.8e308, so the number is valid JSON text that
    // cannot be stored.
    write(dir / "huge.json", R"({"objects": [{"name": "A", "position": [0, 1e400, 0]}]})");
    write(dir / "folder.json", R"({"base": "home", "objects": []})");
    const std::string prefs = " --prefs " + (dir / "prefs.json").string();
    // Where the player's real settings would be: an empty --prefs once fell back to them.
    const char* oldXdg = std::getenv("XDG_CONFIG_HOME");
    // Copied before setenv, because a pointer from getenv may no longer be valid once the
    // environment changes.
    std::string keepXdg = oldXdg ? oldXdg : "";
    ::setenv("XDG_CONFIG_HOME", (dir / "home").c_str(), 1);
    struct Case {
        std::string args;
        std::string message;
    };
    for (const Case& c : {
             // NaN makes every ordered comparison false, so a test for "at most 0 or above 1"
             // would let it through; infinity and 0 try the two ends of the range.
             Case{"--dt nan" + prefs, "--dt: must be a number of seconds above 0 and at most 1, got nan"},
             Case{"--dt inf" + prefs, "--dt: must be a number of seconds above 0 and at most 1, got inf"},
             Case{"--dt 0" + prefs, "--dt: must be a number of seconds above 0 and at most 1, got 0"},
             Case{"--frames -1" + prefs, "--frames: Value -1 not in range 0 to 2147483647"},
             Case{"--prefs '' --script " + (dir / "wipe.jsonl").string(), "--prefs: the settings file name is empty"},
             Case{"--frames 120 --script " + (dir / "late.jsonl").string() + prefs,
                  "late.jsonl:1: frame 5000 is past the last frame of the run (119)"},
             Case{"--scene " + (dir / "huge.json").string() + prefs,
                  "huge.json: objects[0].position[1]: number overflow parsing '1e400'"},
             Case{"--scene " + (dir / "folder.json").string() + prefs, "home: is a folder, not a file"},
         }) {
        RunResult r = run("--headless " + c.args, dir);
        EXPECT_EQ(r.code, 2) << r.cmd << "\n" << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.cmd << "\n" << r.output;
        // The limit covers the whole output, so a long usage text or a stack dump after the right
        // message would fail too.
        EXPECT_LT(r.output.size(), 300u) << r.cmd << "\n" << r.output;
    }
    // A variable that was not set before is removed rather than set to an empty string, so tests
    // that run later get the environment they would have had.
    if (oldXdg)
        ::setenv("XDG_CONFIG_HOME", keepXdg.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
    // The empty --prefs above asked for key D: the player's real settings must be as they were.
    EXPECT_EQ(slurp(dir / "home" / "fireworks" / "settings.json"), real);
}
