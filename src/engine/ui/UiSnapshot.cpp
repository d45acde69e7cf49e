/*
 * Flattens the world's RectTransforms into a JSON array, one object per element, without calling
 * UiSystem itself.
 */
#include "engine/ui/UiSnapshot.h"

#include "engine/scene/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace eng {

SnapshotJson snapshotUi(World& w) {
    SnapshotJson out = SnapshotJson::array();
    for (Component* c : w.componentsOfType(RectTransform::kTypeName)) {
        auto* rt = static_cast<RectTransform*>(c);
        SceneObject& o = rt->object();
        if (o.isTemplate()) continue;
        ScreenRect r = rt->screenRect();
        Graphic* g = o.getComponent<Graphic>();
        // An element without a graphic counts its own factor as 1 and reports its groups' alpha
        // alone. With groups at 0.5, colour alpha 0.8 and tint alpha 0.5 the result is 0.2.
        float alpha = CanvasGroup::effectiveAlpha(o) * (g ? g->color.a * g->tint().a : 1.0f);
        SnapshotJson e;
        e["path"] = o.path();
        e["rect"] = SnapshotJson::array({floatJson(r.min.x), floatJson(r.min.y), floatJson(r.max.x), floatJson(r.max.y)});
        e["activeInHierarchy"] = o.activeInHierarchy();
        e["alpha"] = floatJson(alpha);
        e["text"] = g ? g->snapshotText() : "";
        e["sprite"] = g ? g->snapshotSprite() : "";
        out.push_back(std::move(e));
    }
    return out;
}

}  // namespace eng
