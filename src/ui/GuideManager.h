// The highlight guide: dims the screen except over chosen UI elements, lets taps
// through only on those, and lifts pointer graphics (a finger) above the dimming.
//
//   GuideManager::inst().SetGuide({entry}).SetGuideContent({finger}).ShowGuide(true);
//   ...
//   GuideManager::inst().HideGuide();
//
// SetGuide adds holes that take taps, AppendGuide holes that do not, SetGuideContent
// elements to lift. ShowGuide makes the mask (a scene object "GuideMask") on first use
// and hands it the lists; HideGuide destroys it and empties the lists. One manager per
// process; it forgets a mask that belonged to an earlier world.
#pragma once
#include <vector>

#include "engine/math/Color.h"
#include "engine/scene/Ref.h"
#include "engine/ui/RectTransform.h"
#include "ui/ContentInfo.h"

namespace eng {
class World;
}
class GuideMask;

class GuideManager {
public:
    static inline int sortOrder = 10000;
    static inline eng::Color maskColor{0, 0, 0, 0.5f};

    /// The one manager, made on first use.
    static GuideManager& inst();

    GuideManager& SetGuide(const std::vector<eng::RectTransform*>& rts);
    GuideManager& AppendGuide(const std::vector<eng::RectTransform*>& rts);
    GuideManager& SetGuideContent(const std::vector<eng::RectTransform*>& rts);
    /// Shows the mask with the lists so far (creating it if needed), then empties them.
    GuideManager& ShowGuide(bool autoRefresh = false);
    /// Hides and destroys the mask, if any, and empties the lists.
    void HideGuide();

    /// The mask's auto-refresh flag; false (and ignored when set) while no mask exists.
    bool isAutoRefresh() const;
    void setAutoRefresh(bool on);
    /// True while a mask exists.
    bool isShowing() const;

    /// The mask while a guide is shown.
    eng::Ref<GuideMask> guide;

private:
    void forgetOtherWorld();
    eng::World* world_ = nullptr;
    std::vector<eng::Ref<eng::RectTransform>> targets;
    std::vector<eng::Ref<eng::RectTransform>> appendTargets;
    std::vector<ContentInfo> guideContents;
};
