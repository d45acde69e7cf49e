/*
 * Checks the PNG writer by decoding its output with stb_image and comparing bytes, and by the
 * message it leaves on failure. The null renderer is checked through the size and pixels it reads
 * back after a resize and after frames with and without a size. The PNG tests write under one
 * scratch directory, with a separate file name for each case.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <stb/stb_image.h>

#include "backend/gl/Png.h"
#include "backend/gl/Renderer.h"

namespace {

std::filesystem::path tmpDir() {
    const char* t = std::getenv("FW_TEST_TMP");
    // An unset or empty variable falls back to the system temp directory.
    std::filesystem::path p = t && *t ? t : std::filesystem::temp_directory_path() / "fw_backend_tests";
    std::filesystem::create_directories(p);
    return p;
}

TEST(Png, WritesWhatReadsBack) {
    const int w = 7, h = 5;
    std::vector<uint8_t> rgba(w * h * 4);
    // 37 is odd, so the sequence repeats only after 256 bytes: all 140 bytes here differ, and a
    // swapped row or channel shows. Alpha varies too.
    for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = uint8_t(i * 37 + 11);
    std::string path = (tmpDir() / "roundtrip.png").string();
    std::string err;
    ASSERT_TRUE(backend::writePng(path, w, h, rgba, &err)) << err;
    int rw = 0, rh = 0, n = 0;
    // The final 4 forces RGBA output, so the buffer holds w * h * 4 bytes whatever channel count
    // the file reports in n.
    uint8_t* back = stbi_load(path.c_str(), &rw, &rh, &n, 4);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(rw, w);
    EXPECT_EQ(rh, h);
    EXPECT_TRUE(std::equal(rgba.begin(), rgba.end(), back)) << "first row on top, bytes unchanged";
    stbi_image_free(back);
}

TEST(Png, ReportsFailures) {
    struct Case {
        std::string path;
        int w, h;
        // Passed apart from w and h so it can disagree: 4 x 4 needs 64 bytes but gets 10, while 2
        // x 2 gets its full 16 and only the path is bad.
        size_t bytes;
    } cases[] = {
        {"/nonexistent-dir/x.png", 2, 2, 16},
        {(tmpDir() / "empty.png").string(), 0, 0, 0},
        {(tmpDir() / "short.png").string(), 4, 4, 10},
    };
    for (const Case& c : cases) {
        std::string err;
        EXPECT_FALSE(backend::writePng(c.path, c.w, c.h, std::vector<uint8_t>(c.bytes), &err)) << c.path;
        EXPECT_NE(err.find(c.path), std::string::npos) << err;
    }
}

TEST(NullRenderer, GivesABlackImageOfTheLastSize) {
    backend::NullRenderer r(4, 3);
    std::vector<uint8_t> px;
    int w = 0, h = 0;
    ASSERT_TRUE(r.readPixels(px, w, h));
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 3);
    r.resize(6, 2);
    eng::RenderFrame f;
    r.render(f);  // states no size: keeps 6 x 2
    ASSERT_TRUE(r.readPixels(px, w, h));
    EXPECT_EQ(w, 6);
    EXPECT_EQ(h, 2);
    // 4 x 3 also makes 48 bytes, so only the w and h checks above tell the two sizes apart.
    ASSERT_EQ(px.size(), 6u * 2 * 4);
    for (size_t i = 0; i < px.size(); ++i) EXPECT_EQ(px[i], i % 4 == 3 ? 255 : 0);
    // A frame that states a size overrides the earlier resize.
    f.width = 9;
    f.height = 8;
    r.render(f);
    ASSERT_TRUE(r.readPixels(px, w, h));
    EXPECT_EQ(w * h, 72);
}

}  // namespace
