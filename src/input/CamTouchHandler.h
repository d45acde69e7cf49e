// The camera gesture binding: the recognizer's one-finger move (or left-button drag)
// orbits the camera rig and its two-finger pinch zooms it, within the spawned
// firework's distance bounds. Gestures count only in the game state InGame and while
// no layout copy is being placed; every other gesture leaves the camera alone.
#pragma once
#include "input/TouchHandler.h"

class CamTouchHandler : public TouchHandler {
    ENG_COMPONENT(CamTouchHandler, "CamTouchHandler")
public:
    /// Zoom argument per pixel of pinch distance change.
    float touchZoomSpeed = 1;
    /// Orbit degrees per pixel of move; 0 leaves the camera still until the scene sets it.
    float touchRotateSpeed = 0;

    template <class V>
    void fields(V& v) {
        TouchHandler::fields(v);
        v("touchZoomSpeed", touchZoomSpeed);
        v("touchRotateSpeed", touchRotateSpeed);
    }

    CamTouchHandler() = default;
    CamTouchHandler(const CamTouchHandler&) = default;
    CamTouchHandler& operator=(const CamTouchHandler&) = default;
    ~CamTouchHandler() override;

    /// The single binding, set at creation and cleared at destruction.
    static CamTouchHandler* Instance() { return instance_; }

    void awake() override;
    void onDestroy() override;

    void OnMove(eng::Touch touch) override;
    void OnMouseMove(eng::Vec2 deltaPos) override;
    void OnSwap(std::array<eng::Touch, 2> touches, float deltaDistance) override;
    void OnMouseRotate(eng::Vec2 deltaPos) override;
    void OnDoubleMove(std::array<eng::Touch, 2> touches, eng::Vec2 deltaPos) override;
    void OnDoubleClick(eng::Touch touch) override;
    void OnMouseScroll() override;
    void OnMouseDoubleClick() override;

private:
    /// Whether gestures may move the camera now: in the game and with no layout active.
    static bool gestureAllowed();
    void orbit(eng::Vec2 delta);

    static inline CamTouchHandler* instance_ = nullptr;
};
