// The default mesh, the raycast test with its filters.
#include "engine/ui/Graphic.h"

#include "engine/scene/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace eng {

// Corners run bottom-left, top-left, top-right, bottom-right. A uvLo.y greater than uvHi.y is
// allowed and turns the picture over, which Image uses because atlas rows run downwards. The first
// index is read before adding, so a quad can follow other geometry.
void UiMesh::addQuad(Vec2 lo, Vec2 hi, const Color& c, Vec2 uvLo, Vec2 uvHi) {
    int i = vertexCount();
    addVert({lo.x, lo.y}, c, {uvLo.x, uvLo.y});
    addVert({lo.x, hi.y}, c, {uvLo.x, uvHi.y});
    addVert({hi.x, hi.y}, c, {uvHi.x, uvHi.y});
    addVert({hi.x, lo.y}, c, {uvHi.x, uvLo.y});
    addTriangle(i, i + 1, i + 2);
    addTriangle(i + 2, i + 3, i);
}

void Graphic::populateMesh(UiMesh& mesh) {
    mesh.clear();
    RectTransform* rt = rectTransform();
    if (!rt) return;
    UiRect r = rt->rect();
    mesh.addQuad(r.min(), r.max(), color);
}

RectTransform* Graphic::rectTransform() const { return getComponent<RectTransform>(); }

Canvas* Graphic::canvas() const { return Canvas::of(object()); }

bool Graphic::raycast(Vec2 p, const Camera* cam) const {
    RectTransform* rt = rectTransform();
    if (!rt || !rt->containsScreenPoint(p)) return false;
    // Filters on this object and above, up to and including the canvas's object.
    for (Transform* t = &transform(); t; t = t->parent()) {
        SceneObject& o = t->object();
        for (auto& c : o.components()) {
            auto* f = dynamic_cast<RaycastFilter*>(c.get());
            if (!f) continue;
            // A filter need not be a Behaviour; one that is has a say only while enabled.
            auto* b = dynamic_cast<Behaviour*>(c.get());
            if (b && !b->enabled()) continue;
            if (!f->isRaycastLocationValid(p, cam)) return false;
        }
        // Both stops come after this object's own filters were asked. A canvas with its own
        // sorting shuts out filters above it; otherwise the walk ends where the parent has no
        // RectTransform.
        if (auto* cv = o.getComponent<Canvas>(); cv && cv->enabled() && cv->overrideSorting) break;
        if (!t->parent() || !t->parent()->object().getComponent<RectTransform>()) break;
    }
    return true;
}

}  // namespace eng
