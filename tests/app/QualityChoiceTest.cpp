// Which preset a run gets, and what applying it sets.
#include "app/QualityChoice.h"

#include <gtest/gtest.h>

using eng::Quality;

namespace {

// Stands in for a window's renderer: it reports the software flag it was built with, which is what
// the probe looks at, and keeps the last settings it was handed in `got` for the test to read.
class FakeRenderer final : public backend::Renderer {
public:
    explicit FakeRenderer(bool software) : software_(software) {}
    void render(const eng::RenderFrame&) override {}
    bool readPixels(std::vector<uint8_t>&, int&, int&) override { return false; }
    void resize(int, int) override {}
    void setQuality(const eng::QualitySettings& q) override { got = q; }
    bool isSoftware() const override { return software_; }
    eng::QualitySettings got{0, 0, 0, 0, 0, 0};

private:
    bool software_;
};

TEST(QualityChoice, OptionThenStoredThenProbe) {
    FakeRenderer software(true), gpu(false);
    struct Case { const char* option; int stored; const backend::Renderer* window; Quality want; };
    const Case cases[] = {
        {"medium", 3, &software, Quality::Medium},  // the command line wins
        {"", 1, &gpu, Quality::Low},                // then the stored choice
        {"", 0, &software, Quality::Low},           // then the probe
        {"", 0, &gpu, Quality::High},
        {"", 7, &software, Quality::Low},           // a stored value out of range is ignored
        {"", 0, nullptr, Quality::High},            // headless keeps its images as they were
    };
    for (const Case& c : cases) {
        eng::StoredSettings s;
        // 0 in the table means that nothing was ever stored, so the key is left unset instead of
        // being written as 0.
        if (c.stored) s.setInt("QUALITY", c.stored);
        EXPECT_EQ(fw::chooseQuality(c.option, s, c.window).quality, c.want) << c.option << " " << c.stored;
    }
    eng::StoredSettings s;
    fw::storeQuality(s, Quality::Medium);
    EXPECT_EQ(s.getInt("QUALITY"), 2);
    // The probe alone would give Low for a software renderer, so Medium can only come from the
    // stored 2.
    EXPECT_EQ(fw::chooseQuality("", s, &software).quality, Quality::Medium);
}

TEST(QualityChoice, ApplyingSetsDensitiesAndTheRenderer) {
    eng::World w;
    FakeRenderer r(true);
    fw::applyQuality(Quality::Low, w, &r);
    EXPECT_EQ(r.got.renderScale, 0.5f);
    EXPECT_EQ(r.got.samples, 1);
    EXPECT_LT(w.renderSettings().particleDensity, 1.0f);
    EXPECT_LT(w.renderSettings().smokeDensity, w.renderSettings().particleDensity);
    // Going from Low to High on the same world must bring the densities back to exactly 1, which
    // shows that they are set outright and not scaled from their last value.
    fw::applyQuality(Quality::High, w, &r);
    EXPECT_EQ(r.got.samples, 4);
    EXPECT_EQ(w.renderSettings().particleDensity, 1.0f);
    EXPECT_EQ(w.renderSettings().smokeDensity, 1.0f);
}

}  // namespace
