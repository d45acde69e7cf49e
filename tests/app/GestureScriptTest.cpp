// Camera gestures as a player makes them, through the program's headless harness:
// raw touch records after a catalogue pick orbit the camera rig about the firework
// and pinch it within the firework's distance bounds; in the menu nothing moves.
// The trace's snapshots of the rig and its pivot are what is checked.
#include <gtest/gtest.h>
#include <sys/wait.h>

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
    fs::path p = fs::path(base ? base : fs::temp_directory_path().string()) / ("gestures_" + name);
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
            touch(f + i, {rec(0, "moved", cx - gap / 2, cy, -step / 2, 0), rec(1, "moved", cx + gap / 2, cy, step / 2, 0)});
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
    std::string cmd = std::string(FW_BINARY) + " --headless --frames 400 --dt 0.0166667 --seed 7 --size 1280x720 --script " +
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
            if (o["components"].contains("Pyrotechnics") && o["components"]["Pyrotechnics"]["_installState"] == "Installed")
                r.bounds = {o["components"]["Pyrotechnics"]["_minDistance"], o["components"]["Pyrotechnics"]["_maxDistance"]};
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

double turn(double from, double to) { return std::remainder(to - from, 360.0); }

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

}  // namespace
