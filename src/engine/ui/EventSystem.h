// Pointer dispatch, once per frame in the input stage. The mouse and every finger
// are pointers. For each, the UI is asked first: the graphic raycasters of all
// canvases, top-most first (higher sorting order, then later in drawing order);
// canvas groups that do not block rays, raycast filters and masks let rays pass.
// Only when no UI graphic is under the pointer is the scene ray cast from every
// camera with a PhysicsRaycaster (nearest collider). The object hit, or its nearest
// parent with a handler, gets the events:
//   - enter and exit as the pointer moves onto and off it (a finger enters just
//     before its press and exits just after its release);
//   - down on press; up on release, sent to the object that got the down;
//   - click when released on the same object it was pressed on without moving
//     farther than the drag threshold;
//   - begin drag, drag and end drag once a pressed pointer moved past the threshold,
//     to the nearest drag handler above the pressed object (a scroll view).
// The drag threshold is `dragThreshold` pixels on a screen whose shorter side is
// `referenceShortSide`, scaled with the shorter side of the actual screen.
// When touches drive the mouse, the finger alone is the pointer; the mouse pointer
// stays out of it until the real mouse moves or presses again.
#pragma once
#include <map>
#include <vector>

#include "engine/math/Vec.h"
#include "engine/scene/Ref.h"
#include "engine/ui/UiSystem.h"

namespace eng {

class World;
class SceneObject;

/// A drag of a pressed pointer, in screen pixels.
struct DragEvent {
    Vec2 position, delta, pressPosition;
    int pointerId = -1;
};
class BeginDragHandler {
public:
    virtual ~BeginDragHandler() = default;
    virtual void onBeginDrag(const DragEvent& e) = 0;
};
class DragHandler {
public:
    virtual ~DragHandler() = default;
    virtual void onDrag(const DragEvent& e) = 0;
};
class EndDragHandler {
public:
    virtual ~EndDragHandler() = default;
    virtual void onEndDrag(const DragEvent& e) = 0;
};

class EventSystem {
public:
    /// Pixels of movement that turn a press into a drag, at the reference screen.
    float dragThreshold = 10;
    /// The shorter screen side the threshold is given for.
    float referenceShortSide = 640;

    /// Runs once per frame, in the input stage.
    void process(World& w);
    /// The object a pointer at `pixel` would hit (a UI graphic's object before the scene), or nullptr.
    SceneObject* pick(World& w, Vec2 pixel) const;
    /// UI graphics under `pixel` that take the ray, top-most first.
    std::vector<UiGraphicEntry> raycastUi(World& w, Vec2 pixel) const;
    /// The drag threshold on the current screen, in pixels.
    float dragThresholdPixels(const World& w) const;
    /// Whether the pointer (-1 the mouse, else a finger id) was over a UI graphic when last seen.
    bool pointerOverUi(int pointerId = -1) const;
    /// Forgets every pointer (a scene unload).
    void reset() { pointers_.clear(); }

private:
    struct Pointer {
        Ref<SceneObject> pressHit;    // what the press landed on
        Ref<SceneObject> downTarget;  // who got the down: the up goes there
        Ref<SceneObject> clickTarget;
        Ref<SceneObject> dragTarget;
        Ref<SceneObject> hovered;
        Vec2 pressPosition, lastPosition;
        bool pressed = false, moved = false, dragging = false, overUi = false;
    };
    SceneObject* hit(World& w, Vec2 p, bool& ui) const;
    void press(World& w, int id, Vec2 p, int button);
    void move(World& w, int id, Vec2 p);
    void release(World& w, int id, Vec2 p, int button, bool canceled);
    void hover(World& w, int id, Vec2 p, bool leave);
    std::map<int, Pointer> pointers_;
    bool ghost_ = false;  // the mouse position was last set by a finger
    Vec2 ghostAt_;
};

}  // namespace eng
