// Which quality preset a run draws at, and the window title's frame-time display.
//
// The preset comes from --quality, else from the stored setting "QUALITY" (1 low,
// 2 medium, 3 high; 0 or absent: choose), else from a probe of the window's
// renderer: a software rasteriser gets low, a GPU high. Headless runs that choose
// draw at high, so their screenshots and traces stay what they were on every machine.
#pragma once
#include <string>

#include "backend/gl/Renderer.h"
#include "engine/render/Quality.h"
#include "engine/runtime/StoredSettings.h"
#include "engine/scene/World.h"

namespace fw {

struct QualityChoice {
    eng::Quality quality = eng::Quality::High;
    const char* why = "";  // "--quality", "settings", "software renderer", "GPU", "headless"
};

/// The preset for this run; `window` is the window's renderer, or nullptr headless.
QualityChoice chooseQuality(const std::string& option, const eng::StoredSettings& s, const backend::Renderer* window);
/// Stores the preset as "QUALITY" (1 low, 2 medium, 3 high).
void storeQuality(eng::StoredSettings& s, eng::Quality q);
/// The preset's particle densities go to the world, its render settings to `r`.
void applyQuality(eng::Quality q, eng::World& w, backend::Renderer* r);

/// Smoothed frame time for the window title, refreshed twice a second.
class FrameMeter {
public:
    /// Counts a frame that took `seconds` of wall time; true when the text changed.
    bool frame(double seconds);
    /// "16.7 ms (60 fps)".
    std::string text() const;

private:
    double sum_ = 0, shown_ = 0;
    int frames_ = 0;
};

}  // namespace fw
