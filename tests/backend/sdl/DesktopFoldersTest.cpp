// The pictures folder and screenshot names, with the home folder pointed at a temp dir,
// and the test of a saved window place against the displays.
#include "backend/sdl/DesktopFolders.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "backend/sdl/SdlWindow.h"

namespace {

namespace fs = std::filesystem;

fs::path scratch(const std::string& name) {
    const char* base = std::getenv("FW_TEST_TMP");
    fs::path d = fs::path(base ? base : fs::temp_directory_path().string()) / (name + "_" + std::to_string(::getpid()));
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
}

/// Sets an environment variable for the scope, then puts the old value back.
struct Env {
    Env(const char* n, const std::string& v) : name(n) {
        if (const char* o = std::getenv(n)) old = o, had = true;
        setenv(n, v.c_str(), 1);
    }
    ~Env() { had ? (void)setenv(name, old.c_str(), 1) : (void)unsetenv(name); }
    const char* name;
    std::string old;
    bool had = false;
};

TEST(DesktopFolders, PicturesFolderFromTheUserDirsElseHomePictures) {
    fs::path home = scratch("pictures");
    Env h("HOME", home.string()), c("XDG_CONFIG_HOME", (home / "config").string());
    struct Case {
        const char* userDirs;  // user-dirs.dirs; nullptr: none
        bool withTool;         // xdg-user-dir on the PATH
        const char* want;      // below home
    };
    const Case cases[] = {
        {nullptr, true, "Pictures"},                             // nothing set: the tool says home
        {"XDG_PICTURES_DIR=\"$HOME/Shots\"\n", true, "Shots"},   // the player's own folder
        {"XDG_PICTURES_DIR=\"$HOME/\"\n", true, "Pictures"},     // set to home means none
        {"XDG_PICTURES_DIR=\"$HOME/Shots\"\n", false, "Pictures"},  // no tool at all
    };
    for (const Case& k : cases) {
        fs::remove_all(home / "config");
        fs::remove_all(home / "Pictures");
        fs::remove_all(home / "Shots");
        if (k.userDirs) {
            fs::create_directories(home / "config");
            std::ofstream(home / "config" / "user-dirs.dirs") << k.userDirs;
        }
        Env path("PATH", k.withTool ? std::string(std::getenv("PATH")) : (home / "nothing").string());
        std::string err;
        std::string got = backend::picturesFolder(&err);
        EXPECT_EQ(fs::path(got), home / k.want) << (k.userDirs ? k.userDirs : "none") << " " << err;
        EXPECT_TRUE(fs::is_directory(home / k.want));
    }
}

TEST(DesktopFolders, ShotNamesCarryTheTimeAndNeverOverwrite) {
    fs::path dir = scratch("shots");
    std::time_t when = 1766700000;
    std::string err;
    std::string a = backend::reserveShotFile(dir.string(), "fireworks", when, &err);
    std::ofstream(a) << "first";
    std::string b = backend::reserveShotFile(dir.string(), "fireworks", when, &err);
    std::string c = backend::reserveShotFile(dir.string(), "fireworks", when, &err);
    ASSERT_FALSE(a.empty()) << err;
    EXPECT_NE(a, b);
    EXPECT_NE(b, c);
    EXPECT_TRUE(fs::path(a).filename().string().starts_with("fireworks-20"));
    EXPECT_TRUE(b.ends_with("-2.png")) << b;
    std::ifstream in(a);
    std::string kept;
    in >> kept;
    EXPECT_EQ(kept, "first");
    EXPECT_EQ(backend::reserveShotFile((dir / "missing").string(), "fireworks", when, &err), "");
    EXPECT_NE(err.find("cannot create"), std::string::npos) << err;
}

TEST(WindowPlace, OnlyAPlaceWithAGripOnSomeDisplayCounts) {
    std::vector<backend::ScreenRect> two = {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
    struct Case {
        backend::WindowPlace p;
        bool on;
    };
    const Case cases[] = {
        {{100, 80, 800, 600}, true},
        {{2000, 100, 800, 600}, true},     // on the second display
        {{5000, 100, 800, 600}, false},    // right of both
        {{-790, 100, 800, 600}, false},    // only 10 points show on the left
        {{-700, 100, 800, 600}, true},     // 100 points show: enough to grab
        {{100, 1070, 800, 600}, false},    // the title strip is below the bottom edge
        {{100, -20, 800, 600}, false},     // the top strip is above the top
        {{100, 100, 0, 0}, false},         // no size
    };
    for (const Case& c : cases)
        EXPECT_EQ(backend::placeOnDisplays(c.p, two), c.on) << c.p.x << "," << c.p.y << " " << c.p.w << "x" << c.p.h;
    EXPECT_FALSE(backend::placeOnDisplays({0, 0, 100, 100}, {}));
}

}  // namespace
