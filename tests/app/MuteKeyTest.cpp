// The M key, through the real program: a headless run whose script presses M twice,
// its sound written to a WAV. Between the presses the mix is silent; before and after,
// the stage's night air is heard, and the console says which way it went.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

/// The 16-bit samples of a WAV file as written by the program (44-byte header).
std::vector<int16_t> wavSamples(const fs::path& p) {
    std::string b = slurp(p);
    std::vector<int16_t> s;
    for (size_t i = 44; i + 1 < b.size(); i += 2)
        s.push_back(int16_t(uint16_t(uint8_t(b[i])) | uint16_t(uint8_t(b[i + 1])) << 8));
    return s;
}

int peakOf(const std::vector<int16_t>& s, size_t fromFrame, size_t toFrame) {
    int m = 0;
    for (size_t i = 2 * fromFrame; i < 2 * toFrame && i < s.size(); ++i) m = std::max(m, std::abs(int(s[i])));
    return m;
}

TEST(MuteKey, MSilencesTheMixAndBringsItBack) {
    const char* base = std::getenv("FW_TEST_TMP");
    fs::path dir = fs::path(base ? base : fs::temp_directory_path().string()) / ("mute_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "s.jsonl") << R"({"at":20,"do":"key","key":"M","state":"down"}
{"at":21,"do":"key","key":"M","state":"up"}
{"at":80,"do":"key","key":"M","state":"down"}
{"at":81,"do":"key","key":"M","state":"up"}
)";
    std::string cmd = std::string(FW_BINARY) + " --headless --frames 120 --seed 3 --script " + (dir / "s.jsonl").string() +
                      " --prefs " + (dir / "prefs.json").string() + " --audio-out " + (dir / "m.wav").string() +
                      " > " + (dir / "out.txt").string() + " 2>&1";
    int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << cmd << "\n" << slurp(dir / "out.txt");
    std::string out = slurp(dir / "out.txt");
    EXPECT_NE(out.find("sound muted (M)"), std::string::npos) << out;
    EXPECT_NE(out.find("sound on (M)"), std::string::npos) << out;
    auto s = wavSamples(dir / "m.wav");
    constexpr size_t kFrame = 735;
    ASSERT_EQ(s.size(), 2 * 120 * kFrame);
    EXPECT_GT(peakOf(s, 2 * kFrame, 20 * kFrame), 0) << "the night air before";
    EXPECT_EQ(peakOf(s, 21 * kFrame, 80 * kFrame), 0) << "silence while muted";
    EXPECT_GT(peakOf(s, 81 * kFrame, 120 * kFrame), 0) << "and sound again";
    fs::remove_all(dir);
}

}  // namespace
