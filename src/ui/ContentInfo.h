// An element lifted above the highlight guide's dimming, with the parent and sibling
// index it had when it was lifted, so that hiding the guide can put it back.
#pragma once
#include "engine/scene/Ref.h"
#include "engine/ui/RectTransform.h"

struct ContentInfo {
    eng::Ref<eng::RectTransform> me;
    eng::Ref<eng::SceneObject> parent;  // none when it stood at the scene root
    int index = 0;

    /// Records `rt`'s current parent and sibling index.
    explicit ContentInfo(eng::RectTransform* rt);
};
