// The world writes the stored settings when the window loses focus, and when the
// application asks (at a clean quit); an unchanged set is not written again.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/runtime/Log.h"
#include "engine/runtime/StoredSettings.h"
#include "engine/scene/World.h"

namespace fs = std::filesystem;

namespace {

// Runs a World against a real file and reads from the disk whether a save took place. Each test
// starts in an emptied folder named after the process and the test, loads a StoredSettings so that
// it has a path, and hands the world a pointer to it. Values then change through that same object,
// and a save is set off by a step after focus loss or by a direct saveSettings call.
fs::path scratch() {
    const char* env = std::getenv("FW_TEST_TMP");
    fs::path dir = fs::path(env && *env ? env : fs::temp_directory_path().string()) /
                   ("settings-save-" + std::to_string(::getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(SettingsSave, FocusLossWritesChangedSettingsOnce) {
    fs::path dir = scratch(), file = dir / "prefs.json";
    eng::World w;
    eng::StoredSettings s;
    s.load(file.string());
    w.setSettings(&s);

    w.input().beginFrame();
    w.input().notifyFocusLost();
    w.step(1.0 / 60);
    EXPECT_FALSE(fs::exists(file)) << "nothing changed, nothing written";

    s.setInt("WORKALPHA", 1);
    w.input().beginFrame();
    w.step(1.0 / 60);
    EXPECT_FALSE(fs::exists(file)) << "only focus loss or a quit writes";
    w.input().beginFrame();
    w.input().notifyFocusLost();
    w.step(1.0 / 60);
    ASSERT_TRUE(fs::exists(file));
    eng::StoredSettings back;
    back.load(file.string());
    EXPECT_EQ(back.getInt("WORKALPHA"), 1);

    // Written again only once something changed.
    fs::remove(file);
    // The file was removed by hand, so its absence after this call shows that an unchanged set is
    // skipped even when its file is gone.
    w.saveSettings();
    EXPECT_FALSE(fs::exists(file));
    s.setInt("FIREWORKADS6", 1);
    w.saveSettings();
    EXPECT_NE(slurp(file).find("FIREWORKADS6"), std::string::npos);
    fs::remove_all(dir);
}

TEST(SettingsSave, AFailedWriteIsAWarningAndIsTriedAgain) {
    fs::path dir = scratch();
    eng::World w;
    eng::StoredSettings s;
    // A plain file takes the place of the parent folder, so the save cannot create that folder.
    std::ofstream(dir / "blocked") << "a file where the folder should be";
    s.load((dir / "blocked" / "prefs.json").string());
    w.setSettings(&s);
    s.setInt("WORKALPHA", 1);
    eng::LogCapture log;
    w.saveSettings();
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].level, eng::LogLevel::Warning);
    // No value changes between the two saves, so the second one writes only if the failure left
    // the set marked as changed.
    fs::remove(dir / "blocked");
    fs::create_directories(dir / "blocked");
    w.saveSettings();
    EXPECT_TRUE(fs::exists(dir / "blocked" / "prefs.json")) << "the failed write was not counted as saved";
    fs::remove_all(dir);
}

TEST(SettingsSave, AWorldWithoutASettingsFileWritesNothing) {
    eng::World w;
    // Without setSettings the world still offers a set to write to, and saving it must not log a
    // warning about the absent path.
    w.settings().setInt("WORKALPHA", 1);
    eng::LogCapture log;
    w.saveSettings();
    EXPECT_TRUE(log.entries().empty());
}

}  // namespace
