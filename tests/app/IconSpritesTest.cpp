// The catalogue icons become UI sprites named by their numbers; files that are not
// icons are passed over, and a broken one is named in a warning and left out.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/IconSprites.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Resources.h"

namespace {

namespace fs = std::filesystem;

// Judges the icon loader by the count it returns, the sprites then found in Resources, and the
// warnings it logs. One test loads the real icon folder, the other a scratch folder. Sprites are
// looked up by name without any instance, so the scratch files use 931 and 932, which the numbers
// 1 to 18 of the real set cannot satisfy by accident.
TEST(IconSprites, EveryBakedIconIsASpriteOfItsNumber) {
    EXPECT_EQ(fw::loadIconSprites(std::string(FW_ASSET_DIR) + "/icons"), 18);
    for (int id = 1; id <= 18; ++id) {
        const eng::Sprite* s = eng::Resources::sprite(std::to_string(id));
        ASSERT_NE(s, nullptr) << id;
        EXPECT_EQ(s->width, 128);
        EXPECT_EQ(s->height, 128);
        EXPECT_EQ(s->rgba.size(), 128u * 128 * 4);
    }
}

TEST(IconSprites, ABrokenIconIsNamedAndLeftOutAndOtherFilesArePassedOver) {
    const char* base = std::getenv("FW_TEST_TMP");
    fs::path dir =
        fs::path(base ? base : fs::temp_directory_path().string()) / ("icon_sprites_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // Each file is wrong in one way: a number without a picture, a picture without a number, a
    // number with another extension.
    std::ofstream(dir / "931.png") << "not a picture";
    fs::copy_file(fs::path(FW_ASSET_DIR) / "icons" / "1.png", dir / "cover.png");
    std::ofstream(dir / "932.txt") << "932";
    eng::LogCapture logs;
    EXPECT_EQ(fw::loadIconSprites(dir.string()), 0);
    EXPECT_EQ(eng::Resources::sprite("931"), nullptr);
    EXPECT_EQ(eng::Resources::sprite("cover"), nullptr);
    ASSERT_EQ(logs.entries().size(), 1u);
    EXPECT_NE(logs.entries()[0].text.find((dir / "931.png").string()), std::string::npos) << logs.entries()[0].text;

    // A missing folder also counts as 0 icons, but adds a second warning.
    EXPECT_EQ(fw::loadIconSprites((dir / "missing").string()), 0);
    EXPECT_TRUE(logs.entries().size() == 2 && logs.entries()[1].text.find("missing") != std::string::npos);
}

}  // namespace
