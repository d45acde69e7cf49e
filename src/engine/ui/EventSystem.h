// Pointer dispatch: UI elements (RectTransform) are tested first, the topmost one
// under the pointer wins; otherwise mouse and touches are ray cast from every camera
// that carries a PhysicsRaycaster. The object hit, or the nearest parent with a
// handler, gets down, up and click (down and up on the same object), enter and exit.
// When touches drive the mouse, the finger alone presses and releases; the mouse
// only hovers where the finger is.
#pragma once
#include <map>

#include "engine/math/Vec.h"
#include "engine/scene/Ref.h"

namespace eng {

class World;

class EventSystem {
public:
    /// Runs once per frame, in the input stage.
    void process(World& w);
    /// The object a pointer at `pixel` would hit (a UI element before the scene), or nullptr.
    SceneObject* pick(World& w, Vec2 pixel) const;

private:
    struct Pointer {
        Ref<SceneObject> pressed;
        Ref<SceneObject> hovered;
    };
    void press(World& w, int id, Vec2 p, int button);
    void release(World& w, int id, Vec2 p, int button);
    void hover(World& w, int id, Vec2 p);
    std::map<int, Pointer> pointers_;
};

}  // namespace eng
