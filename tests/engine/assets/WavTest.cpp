// The WAV writer: the bytes of the header and the samples, clipping, and its refusals.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/assets/Wav.h"

namespace {

// Checks eng::writeWav by writing tiny files, reading them back as raw bytes and decoding the
// little-endian fields by hand. The files go to the folder named by FW_TEST_TMP, or to a subfolder
// of the system's temporary directory when that is unset or empty. Refused calls must return false
// and also fill in the error text.
std::filesystem::path tempDir() {
    const char* d = std::getenv("FW_TEST_TMP");
    std::filesystem::path p = d && *d ? std::filesystem::path(d) : std::filesystem::temp_directory_path() / "fw_tests";
    std::filesystem::create_directories(p);
    return p;
}

// A file that cannot be opened gives an empty vector, so callers must check the size before they
// index.
std::vector<uint8_t> readAll(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
// The bytes 0x01 0x80 join to 0x8001, which the signed cast turns into -32767.
int16_t le16(const std::vector<uint8_t>& b, size_t at) { return int16_t(uint16_t(b[at] | b[at + 1] << 8)); }

TEST(Wav, WritesSixteenBitPcmWithAPlainHeader) {
    const auto path = tempDir() / "wav_header.wav";
    const float samples[] = {0.0f, 0.5f, -1.0f, 2.0f, -3.0f, 1.0f};  // 3 stereo frames
    std::string error;
    ASSERT_TRUE(eng::writeWav(path.string(), samples, 3, 2, 22050, &error)) << error;
    auto b = readAll(path);
    ASSERT_EQ(b.size(), 44u + 12u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    EXPECT_EQ(le32(b, 4), 36u + 12u);
    EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(le32(b, 16), 16u);
    EXPECT_EQ(le16(b, 20), 1);       // PCM
    EXPECT_EQ(le16(b, 22), 2);       // channels
    EXPECT_EQ(le32(b, 24), 22050u);  // rate
    // Bytes per second: 22050 frames of 2 channels times 2 bytes.
    EXPECT_EQ(le32(b, 28), 22050u * 4);
    EXPECT_EQ(le16(b, 32), 4);
    EXPECT_EQ(le16(b, 34), 16);
    EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
    EXPECT_EQ(le32(b, 40), 12u);
    // 0.5 scales to 16383.5 and rounds up to 16384. Full scale is 32767 both ways, so -1 gives
    // -32767 and not -32768.
    const int16_t want[] = {0, 16384, -32767, 32767, -32767, 32767};  // beyond +-1 is clipped
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(le16(b, 44 + 2 * i), want[i]) << "sample " << i;
}

TEST(Wav, RefusesWhatItCannotWrite) {
    const float one = 0;
    struct Case {
        std::string path;
        int channels, rate;
    };
    const Case cases[] = {
        {(tempDir() / "no_such_folder" / "x.wav").string(), 1, 44100},
        {(tempDir() / "bad_channels.wav").string(), 0, 44100},
        {(tempDir() / "bad_rate.wav").string(), 1, 0},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(eng::writeWav(c.path, &one, 1, c.channels, c.rate, &error)) << c.path;
        EXPECT_FALSE(error.empty()) << c.path;
    }
}

}  // namespace
