/*
 * Picks a quality preset from the first source that gives one, hands its values to the world and
 * the renderer, and averages frame times over spans of at least half a second for display.
 */
#include "app/QualityChoice.h"

#include <cstdio>

namespace fw {

namespace {
constexpr const char* kKey = "QUALITY";
}

QualityChoice chooseQuality(const std::string& option, const eng::StoredSettings& s, const backend::Renderer* window) {
    if (auto q = eng::parseQuality(option)) return {*q, "--quality"};
    int stored = s.getInt(kKey);
    // The stored number is the enum value plus one, which leaves 0 free: a stored 3 gives
    // Quality(2), while 0 or 7 falls through to the renderer probe.
    if (stored >= 1 && stored <= 3) return {eng::Quality(stored - 1), "settings"};
    if (!window) return {eng::Quality::High, "headless"};
    if (window->isSoftware()) return {eng::Quality::Low, "software renderer"};
    return {eng::Quality::High, "GPU"};
}

void storeQuality(eng::StoredSettings& s, eng::Quality q) { s.setInt(kKey, int(q) + 1); }

void applyQuality(eng::Quality q, eng::World& w, backend::Renderer* r) {
    const eng::QualitySettings qs = eng::qualitySettings(q);
    w.renderSettings().particleDensity = qs.emission;
    w.renderSettings().smokeDensity = qs.smoke;
    if (r) r->setQuality(qs);
}

bool FrameMeter::frame(double seconds) {
    sum_ += seconds;
    ++frames_;
    if (sum_ < 0.5) return false;
    // Thirty frames of 16.7 ms sum to 0.501 s, so the mean kept here is 16.7 ms.
    shown_ = sum_ / frames_;
    sum_ = 0;
    frames_ = 0;
    return true;
}

std::string FrameMeter::text() const {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1f ms (%.0f fps)", shown_ * 1000, shown_ > 0 ? 1 / shown_ : 0.0);
    return buf;
}

}  // namespace fw
