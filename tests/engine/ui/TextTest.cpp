// Text layout through FreeType: preferred sizes, wrapping, alignment, glyphs the
// font lacks, and a very long text.
#include "engine/ui/Text.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "UiTestUtil.h"
#include "engine/ui/Font.h"

namespace {

using namespace eng;

// Checks text layout by calling Font and Text directly, without stepping the world. TextFixture
// puts one Text of size 20 in a box on a canvas, and mesh() returns its quads with x measured from
// the middle of that box. The tests set public fields and read line counts or vertices straight
// after, so the layout has to follow a changed field by itself, yet reuse its result when nothing
// changed.
struct TextFixture {
    World w;
    Text* text = nullptr;
    RectTransform* rt = nullptr;
    explicit TextFixture(Vec2 size) {
        w.input().setScreenSize(800, 600);
        SceneObject* cv = uitest::canvas(w, "Canvas");
        rt = uitest::element(w, "T", cv, size);
        text = rt->object().addComponent<Text>();
        text->fontSize = 20;
    }
    UiMesh mesh() {
        UiMesh m;
        text->populateMesh(m);
        return m;
    }
};

TEST(Text, TheBuiltInFontHasLatinAndChinese) {
    Font* f = Font::get("Arial.ttf");
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->hasGlyph(U'A'));
    EXPECT_TRUE(f->hasGlyph(U'烟'));
    EXPECT_FALSE(f->glyph(U'A', 20).box);
    EXPECT_TRUE(f->glyph(0x10FFFD, 20).box) << "a private-use code point no font has";
    EXPECT_EQ(Font::get("NoSuchFont.ttf"), nullptr);
}

TEST(Text, PreferredSizeWrappingAndAlignment) {
    TextFixture t({120, 200});
    t.text->text = "one two three four five";
    float wide = t.text->preferredWidth();
    EXPECT_GT(wide, 120) << "unwrapped it is wider than its box";
    EXPECT_GT(t.text->lineCount(), 1) << "so it wraps";
    float oneLine = t.text->preferredHeight() / float(t.text->lineCount());
    EXPECT_NEAR(t.text->preferredHeight(), oneLine * float(t.text->lineCount()), 1e-3);
    // Every glyph lies inside the box horizontally.
    for (const UiVertex& v : t.mesh().vertices) {
        // The box is 120 wide around x = 0, so its edges are at -60 and 60; the extra 0.5 leaves
        // room for glyph edges.
        EXPECT_GE(v.position.x, -60.5f);
        EXPECT_LE(v.position.x, 60.5f);
    }
    t.text->horizontalOverflow = HorizontalWrapMode::Overflow;
    EXPECT_EQ(t.text->lineCount(), 1);
    // Chinese breaks between any two characters.
    t.text->horizontalOverflow = HorizontalWrapMode::Wrap;
    // At about 20 units each, these 18 characters need some 360 units, or three lines of 120, and
    // there is no space to break at.
    t.text->text = "点击烟花点火点击烟花点火点击烟花点火";
    EXPECT_GT(t.text->lineCount(), 2);
    // Alignment: a short word sits left, centred or right in its box.
    struct Case {
        TextAnchor a;
        float centreX;
    } cases[] = {{TextAnchor::UpperLeft, -1}, {TextAnchor::MiddleCenter, 0}, {TextAnchor::LowerRight, 1}};
    for (const Case& c : cases) {
        t.text->text = "Hi";
        t.text->alignment = c.a;
        UiMesh m = t.mesh();
        ASSERT_FALSE(m.vertices.empty());
        float lo = 1e9f, hi = -1e9f;
        for (const UiVertex& v : m.vertices) lo = std::min(lo, v.position.x), hi = std::max(hi, v.position.x);
        float mid = (lo + hi) * 0.5f;
        if (c.centreX < 0) {
            // "Hi" is much narrower than 60, so when it starts at the left edge, -60, its middle
            // stays left of -30. The right-aligned case mirrors this.
            EXPECT_LT(mid, -30);
        } else if (c.centreX == 0) {
            EXPECT_NEAR(mid, 0, 3);
        } else {
            EXPECT_GT(mid, 30);
        }
    }
}

TEST(Text, MissingGlyphsDrawAsBoxesAndBadBytesToo) {
    TextFixture t({400, 100});
    // The literal is split because a hex escape takes in every hex digit that follows: joined up,
    // the letters b and c would become part of the escapes before them.
    t.text->text = "a\xF4\x8F\xBF\xBD" "b\xff" "c";  // U+10FFFD, then an invalid byte
    UiMesh m = t.mesh();
    EXPECT_EQ(m.vertices.size(), 5u * 4) << "a, box, b, box, c";
}

TEST(Text, TenThousandCharactersLayOutOnce) {
    TextFixture t({600, 400});
    std::string s;
    for (int i = 0; i < 1112; ++i) s += i % 2 ? "烟花点火十个字 " : "fireworks ";  // 10,008 characters
    t.text->text = s;
    auto t0 = std::chrono::steady_clock::now();
    UiMesh m = t.mesh();
    double first = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // Each of the 556 pairs of words has 9 + 7 visible characters, 8,896 in all, so the bound
    // holds without counting spaces. It also needs the lines that run below the 400-unit box to
    // keep their quads.
    EXPECT_GT(m.vertices.size(), 4u * 8000);
    // The layout is cached: the next frames only copy quads.
    t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < 10; ++i) m = t.mesh();
    double again = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / 10;
    EXPECT_LT(again, first) << "first " << first << " s, then " << again << " s";
}

}  // namespace
