// Camera gestures as a player makes them, through the program's headless harness:
// raw touch records after a catalogue pick orbit the camera rig about the firework
// and pinch it within the firework's distance bounds; in the menu nothing moves.
// The trace's snapshots of the rig and its pivot are what is checked.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

fs::path scratch(const std::string& name) {
    const char* base = std::getenv("FW_TEST_TMP");
    fs::path p = fs::path(base ? base : fs::temp_directory_path().string()) /
                 ("gestures_" + name + "_" + std::to_string(::getpid()));
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}

/// One touch record of a script line.
Json rec(int id, const char* phase, float x, float y, float dx = 0, float dy = 0) {
    return {{"id", id}, {"phase", phase}, {"x", x}, {"y", y}, {"dx", dx}, {"dy", dy}};
}

/// Script lines: pick (optional), a one-finger drag of 20 px a frame for 20 frames,
/// a spreading pinch, a closing pinch; a snapshot before and after each gesture.
std::string gestureScript(bool pick) {
    std::vector<Json> lines;
    auto at = [&](int f, Json a) {
        a["at"] = f;
        lines.push_back(a);
    };
    auto touch = [&](int f, std::vector<Json> ts) { at(f, {{"do", "touch"}, {"touches", ts}}); };
    if (pick) at(5, {{"do", "pick"}, {"id", 1}});
    at(40, {{"do", "snapshot"}});
    float x = 150;
    touch(41, {rec(0, "began", x, 150)});
    for (int i = 0; i < 20; ++i) touch(42 + i, {rec(0, "moved", x += 20, 150, 20, 0)});
    touch(62, {rec(0, "ended", x, 150)});
    at(120, {{"do", "snapshot"}});
    auto pinch = [&](int f, float gap, float step, int steps) {
        const float cx = 640, cy = 620;
        touch(f, {rec(0, "began", cx - gap / 2, cy), rec(1, "began", cx + gap / 2, cy)});
        for (int i = 1; i <= steps; ++i) {
            gap += step;
            touch(f + i,
                  {rec(0, "moved", cx - gap / 2, cy, -step / 2, 0), rec(1, "moved", cx + gap / 2, cy, step / 2, 0)});
        }
        touch(f + steps + 1, {rec(0, "ended", cx - gap / 2, cy), rec(1, "ended", cx + gap / 2, cy)});
    };
    pinch(121, 200, 10, 30);
    at(200, {{"do", "snapshot"}});
    pinch(201, 1000, -20, 40);
    at(300, {{"do", "snapshot"}});
    at(301, {{"do", "quit"}});
    std::string text;
    for (const Json& l : lines) text += l.dump() + "\n";
    return text;
}

/// The rig at one snapshot: pivot heading, zoom distance, pivot-to-centre distance.
struct Rig {
    double heading = 0, zoom = 0, radius = 0;
};

struct RunResult {
    int code = -1;
    std::map<int, Rig> rigs;  // by frame
    int onswap = 0;
    std::vector<double> bounds;  // min and max distance of the placed firework
};

RunResult runScript(const std::string& name, const std::string& script) {
    fs::path dir = scratch(name);
    std::ofstream(dir / "s.jsonl") << script;
    std::string cmd = std::string(FW_BINARY) +
                      " --headless --frames 400 --dt 0.0166667 --seed 7 --size 1280x720 --script " +
                      (dir / "s.jsonl").string() + " --trace " + (dir / "t.jsonl").string() + " --prefs " +
                      (dir / "p.json").string() + " > " + (dir / "out.txt").string() + " 2>&1";
    RunResult r;
    int status = std::system(cmd.c_str());
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(dir / "t.jsonl");
    for (std::string l; std::getline(in, l);) {
        Json d = Json::parse(l);
        if (d["kind"] == "log" && d["text"] == "ONSWAP") ++r.onswap;
        if (d["kind"] != "snapshot") continue;
        Rig rig;
        Json centre;
        for (const Json& o : d["objects"]) {
            if (o["components"].contains("CamController")) {
                const Json& c = o["components"]["CamController"];
                rig.zoom = c["_currentZoomDistance"];
                centre = c["_viewCentr"];
            }
            if (o["components"].contains("Pyrotechnics") &&
                o["components"]["Pyrotechnics"]["_installState"] == "Installed")
                r.bounds = {o["components"]["Pyrotechnics"]["_minDistance"],
                            o["components"]["Pyrotechnics"]["_maxDistance"]};
        }
        for (const Json& o : d["objects"])
            if (o["path"] == "CamPivot") {
                rig.heading = o["euler"][1];
                double s = 0;
                for (int i = 0; i < 3; ++i) s += std::pow(double(o["position"][i]) - double(centre[i]), 2);
                rig.radius = std::sqrt(s);
            }
        r.rigs[d["frame"]] = rig;
    }
    return r;
}

double turn(double from, double to) {
    return std::remainder(to - from, 360.0);
}

TEST(GestureScript, AfterAPickADragOrbitsAndAPinchZoomsWithinTheFireworksBounds) {
    RunResult r = runScript("game", gestureScript(true));
    ASSERT_EQ(r.code, 0);
    ASSERT_EQ(r.bounds.size(), 2u) << "a placed firework";
    const Rig &start = r.rigs[40], &orbited = r.rigs[120], &in = r.rigs[200], &out = r.rigs[300];

    // 20 moves of 20 px, at 667 / 1280 of the screen width, 0.25 degrees each.
    EXPECT_NEAR(std::fabs(turn(start.heading, orbited.heading)), 20 * 20 * 667.0 / 1280 * 0.25, 0.05);
    EXPECT_NEAR(orbited.radius, start.radius, 1e-3) << "an orbit keeps the distance";
    EXPECT_DOUBLE_EQ(orbited.zoom, start.zoom);

    EXPECT_DOUBLE_EQ(in.zoom, r.bounds[0]) << "spread to the closest distance";
    EXPECT_NEAR(in.radius, r.bounds[0], 1e-3);
    EXPECT_DOUBLE_EQ(out.zoom, r.bounds[1]) << "pinched to the farthest distance";
    EXPECT_NEAR(out.radius, r.bounds[1], 1e-3);
    EXPECT_NEAR(turn(orbited.heading, out.heading), 0, 0.05) << "zooming does not turn";
    EXPECT_GT(r.onswap, 0);
}

TEST(GestureScript, InTheMenuNothingMoves) {
    RunResult r = runScript("menu", gestureScript(false));
    ASSERT_EQ(r.code, 0);
    const Rig& start = r.rigs[40];
    for (int f : {120, 200, 300}) {
        EXPECT_DOUBLE_EQ(r.rigs[f].heading, start.heading) << "frame " << f;
        EXPECT_DOUBLE_EQ(r.rigs[f].zoom, start.zoom) << "frame " << f;
        EXPECT_DOUBLE_EQ(r.rigs[f].radius, start.radius) << "frame " << f;
    }
    EXPECT_EQ(r.onswap, 0);
}

// Lighting a firework by a tap, not by a drag, as the player's finger or mouse does it
// on the picked rocket. The rocket stands at kOn on a 1280 x 720 screen after the pick;
// the tap cases prove that point is on it.
struct TapCase {
    const char* name;
    std::vector<Json> actions;  // from frame 41 on
    bool lights;
    bool orbits = false;  // the camera ends turned
};

constexpr float kOnX = 640, kOnY = 415;

/// A one-finger drag of `steps` moves by (dx, dy) a frame, beginning at (x, y) on frame 41.
std::vector<Json> touchDrag(float x, float y, float dx, float dy, int steps) {
    std::vector<Json> a;
    a.push_back({{"at", 41}, {"do", "touch"}, {"touches", {rec(0, "began", x, y)}}});
    for (int i = 0; i < steps; ++i) {
        x += dx;
        y += dy;
        a.push_back({{"at", 42 + i}, {"do", "touch"}, {"touches", {rec(0, "moved", x, y, dx, dy)}}});
    }
    a.push_back({{"at", 42 + steps}, {"do", "touch"}, {"touches", {rec(0, "ended", x, y)}}});
    return a;
}

Json mouse(int at, float x, float y, const char* left) {
    return {{"at", at}, {"do", "mouse"}, {"x", x}, {"y", y}, {"left", left}};
}

TEST(GestureScript, ATapLightsTheRocketAndADragOnItOnlyOrbits) {
    std::vector<Json> outAndBack = touchDrag(kOnX, kOnY, 20, 0, 10);
    std::vector<Json> back = touchDrag(kOnX + 200, kOnY, -20, 0, 10);
    outAndBack.pop_back();  // the finger turns round instead of lifting
    for (Json& b : back) {
        if (b["touches"][0]["phase"] == "began") continue;
        b["at"] = int(b["at"]) + 10;
        outAndBack.push_back(b);
    }
    const TapCase cases[] = {
        {"touch tap", {{{"at", 41}, {"do", "tap"}, {"x", kOnX}, {"y", kOnY}, {"with", "touch"}}}, true},
        {"mouse tap", {{{"at", 41}, {"do", "tap"}, {"x", kOnX}, {"y", kOnY}, {"with", "mouse"}}}, true},
        {"a tap that trembles 4 px", touchDrag(kOnX, kOnY, 2, 0, 2), true},
        {"touch drag starting on it", touchDrag(kOnX, kOnY, 20, 0, 10), false, true},
        {"touch drag ending on it", touchDrag(kOnX - 200, kOnY, 20, 0, 10), false, true},
        {"touch drag that comes back to let go on it", outAndBack, false},
        // Only the window turns mouse drags into the finger that orbits; the press is still no tap.
        {"mouse drag starting on it",
         {mouse(41, kOnX, kOnY, "down"), mouse(42, kOnX + 60, kOnY, "held"), mouse(43, kOnX + 120, kOnY, "held"),
          mouse(44, kOnX + 120, kOnY, "up")},
         false},
    };
    for (const TapCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string script = Json({{"at", 5}, {"do", "pick"}, {"id", 1}}).dump() + "\n" +
                             Json({{"at", 40}, {"do", "snapshot"}}).dump() + "\n";
        for (const Json& a : c.actions) script += a.dump() + "\n";
        script +=
            Json({{"at", 90}, {"do", "snapshot"}}).dump() + "\n" + Json({{"at", 91}, {"do", "quit"}}).dump() + "\n";
        fs::path dir = scratch(std::string("tap_") + std::to_string(&c - cases));
        std::ofstream(dir / "s.jsonl") << script;
        std::string cmd = std::string(FW_BINARY) + " --headless --frames 100 --seed 7 --size 1280x720 --scene " +
                          FW_ASSET_DIR + "/stage.json --script " + (dir / "s.jsonl").string() + " --trace " +
                          (dir / "t.jsonl").string() + " --prefs " + (dir / "p.json").string() + " > " +
                          (dir / "out.txt").string() + " 2>&1";
        int status = std::system(cmd.c_str());
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << cmd;
        int lit = 0;
        std::map<int, double> heading;
        std::ifstream in(dir / "t.jsonl");
        for (std::string l; std::getline(in, l);) {
            Json d = Json::parse(l);
            if (d["kind"] == "log" && d["text"] == "点火") ++lit;
            if (d["kind"] == "snapshot")
                for (const Json& o : d["objects"])
                    if (o["path"] == "CamPivot") heading[d["frame"]] = o["euler"][1];
        }
        EXPECT_EQ(lit, c.lights ? 1 : 0);
        if (c.orbits) {
            EXPECT_GT(std::fabs(turn(heading[40], heading[90])), 5) << "the drag orbits the camera";
        }
    }
}

}  // namespace
