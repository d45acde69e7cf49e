/*
 * Reads parent and sibling index at construction, so build it before reparenting the element.
 */
#include "ui/ContentInfo.h"

#include "engine/scene/SceneObject.h"

ContentInfo::ContentInfo(eng::RectTransform* rt) : me(rt) {
    if (!rt) return;
    if (eng::Transform* p = rt->transform().parent()) parent = &p->object();
    index = rt->transform().siblingIndex();
}
