// Opens and closes the native ads that sit over fixed rectangles of the UI:
// "load_msg" over `Yuans` (beside every system panel) and "mini_video" over `Ht`,
// the latter once it is ready. On a device the SDK draws the ad itself, so the
// rectangles stay transparent there; in the Windows editor they show.
#pragma once
#include "engine/scene/Component.h"
#include "engine/scene/FieldVisitor.h"
#include "engine/scene/Ref.h"
#include "engine/ui/RectTransform.h"

namespace KFTOOL {

class YuansHTPanel : public eng::Behaviour {
    ENG_COMPONENT(YuansHTPanel, "KFTOOL.YuansHTPanel")
public:
    eng::Ref<eng::RectTransform> Yuans;
    eng::Ref<eng::RectTransform> Ht;

    template <class V>
    void fields(V& v) {
        v("Yuans", Yuans);
        v("Ht", Ht);
    }

    /// The panel made last, or nullptr before any (and once it is gone).
    static YuansHTPanel* Instance() { return instance_.get(); }

    void SetYuans(bool state);
    void SetHT(bool state);

    void awake() override { instance_ = this; }

private:
    static inline eng::Ref<YuansHTPanel> instance_;
};

}  // namespace KFTOOL
