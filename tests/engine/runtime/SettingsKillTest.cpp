// Settings under a kill: a child saves in a loop and is killed at a random moment;
// afterwards the file holds a whole save (the previous one or a newer one) and the
// next start leaves no temp file behind. FW_KILL_ROUNDS sets the rounds (long form 1000).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "engine/runtime/StoredSettings.h"

namespace fs = std::filesystem;
using eng::StoredSettings;

namespace {

int rounds() {
    const char* env = std::getenv("FW_KILL_ROUNDS");
    return env && std::atoi(env) > 0 ? std::atoi(env) : 100;
}

TEST(SettingsKill, EveryKillLeavesAWholeSaveAndNoTempFile) {
    const char* tmp = std::getenv("FW_TEST_TMP");
    fs::path dir = fs::path(tmp && *tmp ? tmp : fs::temp_directory_path().string()) /
                   ("settings-kill-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string path = (dir / "settings.json").string();
    std::mt19937 rng(std::random_device{}());
    int survived = 0, midSave = 0;
    const int n = rounds();
    for (int round = 0; round < n; ++round) {
        StoredSettings before;
        auto r = before.load(path);
        ASSERT_TRUE(r.status == StoredSettings::LoadStatus::Loaded || r.status == StoredSettings::LoadStatus::Missing)
            << "round " << round << ": " << r.message;
        const int previous = before.getInt("N", -1);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Every save writes N and forty keys that must all agree with it.
            StoredSettings s;
            s.setPath(path);
            for (int v = previous + 1;; ++v) {
                s.setInt("N", v);
                for (int k = 0; k < 40; ++k) s.setInt("K" + std::to_string(k), v);
                if (!s.save()) ::_exit(3);
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 3000)(rng)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round << ": the saving child stopped by itself";

        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().filename() != "settings.json") ++midSave;  // a temp file the kill left
        StoredSettings after;
        r = after.load(path);
        ASSERT_TRUE(r.status == StoredSettings::LoadStatus::Loaded || (previous < 0 && r.status == StoredSettings::LoadStatus::Missing))
            << "round " << round << ": " << r.message;
        const int now = after.getInt("N", -1);
        ASSERT_GE(now, previous) << "round " << round << ": an older save came back";
        for (int k = 0; k < 40; ++k) ASSERT_EQ(after.getInt("K" + std::to_string(k), -1), now) << "round " << round;
        int files = 0;
        for (const auto& e : fs::directory_iterator(dir)) {
            ++files;
            EXPECT_EQ(e.path().filename(), "settings.json") << "round " << round << ": left behind";
        }
        if (files <= 1) ++survived;
    }
    std::printf("settings kill: %d of %d kills survived (%d left a temp file that the next start removed)\n", survived,
                n, midSave);
    EXPECT_EQ(survived, n);
    fs::remove_all(dir);
}

}  // namespace
