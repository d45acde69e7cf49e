// The stage as a player sees it at 1280 x 720: a red peony's burst fills a third to a
// half of the frame's height, and by day the ground is lit and the horizon shows no
// grey band between the hills and the sky.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stb/stb_image.h>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct Shot {
    int w = 0, h = 0;
    std::vector<unsigned char> px;  // RGB rows from the top
    const unsigned char* at(int x, int y) const { return &px[(size_t(y) * size_t(w) + size_t(x)) * 3]; }
};

fs::path tmpDir() {
    const char* base = std::getenv("FW_TEST_TMP");
    fs::path p = fs::path(base ? base : fs::temp_directory_path().string()) / ("stage_" + std::to_string(::getpid()));
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}

// Runs a script on a scene and writes the frames asked for.
std::vector<Shot> shoot(const std::string& scene, const std::string& script, const std::vector<int>& frames,
                        const std::string& prefs = "{}") {
    fs::path dir = tmpDir();
    std::ofstream(dir / "p.json") << prefs;
    std::ofstream s(dir / "s.jsonl");
    s << script;
    for (int f : frames)
        s << R"({"at":)" << f << R"(,"do":"screenshot","file":")" << (dir / (std::to_string(f) + ".png")).string()
          << "\"}\n";
    s.close();
    std::string cmd = std::string(FW_BINARY) + " --headless --seed 7 --size 1280x720 --frames " +
                      std::to_string(frames.back() + 1) + " --scene " + FW_ASSET_DIR + "/" + scene + " --script " +
                      (dir / "s.jsonl").string() + " --prefs " + (dir / "p.json").string() + " > " +
                      (dir / "out.txt").string() + " 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::vector<Shot> shots;
    for (int f : frames) {
        Shot shot;
        int n = 0;
        unsigned char* d = stbi_load((dir / (std::to_string(f) + ".png")).string().c_str(), &shot.w, &shot.h, &n, 3);
        if (d) shot.px.assign(d, d + size_t(shot.w) * size_t(shot.h) * 3);
        stbi_image_free(d);
        shots.push_back(std::move(shot));
    }
    fs::remove_all(dir);
    return shots;
}

// Picks the red rocket on the bare stage, lights it and writes the frames asked for.
std::vector<Shot> shoot(const std::string& extra, const std::vector<int>& frames) {
    return shoot("stage.json",
                 R"({"at":5,"do":"pick","id":1})" "\n" R"({"at":30,"do":"click","object":"RocketRed"})" "\n" + extra,
                 frames);
}

// Height, as a share of the frame, of the largest group of lit 16-pixel cells (cells
// touching at edges or corners), above the banner at the foot of the screen.
double litSpan(const Shot& s) {
    const int B = 16, gw = s.w / B, gh = int(s.h * 0.9) / B;
    std::vector<int> lit(size_t(gw * gh), 0);
    for (int y = 0; y < gh * B; ++y)
        for (int x = 0; x < gw * B; ++x) {
            const unsigned char* p = s.at(x, y);
            if (std::max({p[0], p[1], p[2]}) > 80) ++lit[size_t((y / B) * gw + x / B)];
        }
    std::vector<int> seen(lit.size(), 0);
    int best = 0;
    for (size_t c = 0; c < lit.size(); ++c) {
        if (lit[c] < 3 || seen[c]) continue;
        std::vector<size_t> stack{c};
        seen[c] = 1;
        int top = gh, bottom = 0;
        while (!stack.empty()) {
            size_t k = stack.back();
            stack.pop_back();
            int cx = int(k) % gw, cy = int(k) / gw;
            top = std::min(top, cy), bottom = std::max(bottom, cy);
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    int nx = cx + dx, ny = cy + dy;
                    if (nx < 0 || ny < 0 || nx >= gw || ny >= gh) continue;
                    size_t n = size_t(ny * gw + nx);
                    if (lit[n] >= 3 && !seen[n]) seen[n] = 1, stack.push_back(n);
                }
        }
        best = std::max(best, bottom - top + 1);
    }
    return double(best * B) / s.h;
}

struct Mean {
    double r = 0, g = 0, b = 0;
    double lum() const { return (r + g + b) / 3; }
};
Mean mean(const Shot& s, int y0, int y1) {
    Mean m;
    long n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < s.w; x += 2) {
            const unsigned char* p = s.at(x, y);
            m.r += p[0], m.g += p[1], m.b += p[2], ++n;
        }
    m.r /= double(n), m.g /= double(n), m.b /= double(n);
    return m;
}

}  // namespace

TEST(StageLook, ARedPeonyFillsAThirdToAHalfOfTheFrameHeight) {
    std::vector<Shot> shots = shoot("", {480, 500, 520, 540});
    double peak = 0;
    for (const Shot& s : shots) {
        ASSERT_EQ(s.h, 720);
        peak = std::max(peak, litSpan(s));
    }
    EXPECT_GE(peak, 1.0 / 3) << "the burst at its peak";
    EXPECT_LE(peak, 0.5) << "the burst at its peak";
}

TEST(StageLook, ByDayTheGroundIsLitAndTheHorizonHasNoGreyBand) {
    std::vector<Shot> shots =
        shoot(R"({"at":40,"do":"key","key":"N","state":"down"})" "\n" R"({"at":41,"do":"key","key":"N","state":"up"})" "\n",
              {120});
    const Shot& s = shots[0];
    ASSERT_EQ(s.h, 720);
    Mean ground = mean(s, 480, 620), sky = mean(s, 40, 160);
    EXPECT_GT((ground.r + ground.g + ground.b) / 3, 45) << "sunlit ground, not black";
    EXPECT_GT(sky.b, sky.r + 40) << "a blue sky";
    // Row by row from the sky down to the ground, no band brighter than the sky's low
    // haze and greyer than it: the hills meet the sky, the far ground's edge never shows.
    Mean low = mean(s, 200, 240);
    for (int y = 240; y < 480; y += 8) {
        Mean row = mean(s, y, y + 8);
        bool grey = row.b - row.r < 0.5 * (low.b - low.r);
        bool bright = (row.r + row.g + row.b) > (low.r + low.g + low.b) * 1.02;
        EXPECT_FALSE(grey && bright) << "a grey band at row " << y;
    }
}

// Both ways of switching, the N key on the bare stage and the game screen's sun and
// moon buttons, bring a bright day with a blue sky and a sunlit ground, and the same
// night back again.
TEST(StageLook, DayIsBrightAndBlueAndNightComesBackTheSame) {
    struct Way {
        const char* scene;
        std::string toDay, toNight, prefs;
    };
    auto key = [](int at) {
        return R"({"at":)" + std::to_string(at) + R"(,"do":"key","key":"N","state":"down"})" "\n" R"({"at":)" +
               std::to_string(at + 1) + R"(,"do":"key","key":"N","state":"up"})" "\n";
    };
    auto click = [](int at, const char* button) {
        return R"({"at":)" + std::to_string(at) + R"(,"do":"click","object":")" + button + "\"}\n";
    };
    const Way ways[] = {
        {"stage.json", key(45), key(65), "{}"},
        {"scene.json", click(45, "BtnToDay"), click(65, "BtnToNight"), R"({"WORKALPHA": 1})"},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.scene);
        std::vector<Shot> s =
            shoot(way.scene, R"({"at":5,"do":"pick","id":1})" "\n" + way.toDay + way.toNight, {40, 60, 80}, way.prefs);
        ASSERT_EQ(s[0].h, 720);
        ASSERT_EQ(s[1].h, 720);
        ASSERT_EQ(s[2].h, 720);
        // Above the banner ad at the foot of the screen.
        Mean night = mean(s[0], 0, 670), day = mean(s[1], 0, 670), again = mean(s[2], 0, 670);
        EXPECT_LT(night.lum(), 30) << "a dark night";
        EXPECT_GT(day.lum(), night.lum() + 70) << "a bright day";
        EXPECT_NEAR(again.lum(), night.lum(), 1.5) << "the night back as it was";
        // The sky above the hills and the near ground, where the camera looks in both scenes.
        Mean sky = mean(s[1], 0, 60), ground = mean(s[1], 560, 660);
        EXPECT_GT(sky.b, sky.r + 50) << "a blue sky";
        EXPECT_GT(sky.b, sky.g + 20) << "a blue sky";
        EXPECT_GT(ground.lum(), 75) << "sunlit ground, not dull or black";
        EXPECT_GT(ground.r, ground.b) << "earth in warm sunlight, not a grey-blue haze";
    }
}
