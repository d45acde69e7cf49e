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

    /// Default settings: no turning until the scene sets touchRotateSpeed.
    CamTouchHandler() = default;
    /// Copies settings; the copy is a recognizer of its own.
    CamTouchHandler(const CamTouchHandler&) = default;
    /// Copies settings and state.
    CamTouchHandler& operator=(const CamTouchHandler&) = default;
    /// Clears the binding's instance if it is still this one.
    ~CamTouchHandler() override;

    /// The single binding, set at creation and cleared at destruction.
    static CamTouchHandler* Instance() { return instance_; }

    /// The recognizer's creation, then names this binding the instance.
    void awake() override;
    /// Clears this binding's instance; the recognizer's stays as it is.
    void onDestroy() override;

    /// Orbits the rig by touchRotateSpeed times the finger's scaled delta.
    void OnMove(eng::Touch touch) override;
    /// Orbits the rig by touchRotateSpeed times the drag's delta.
    void OnMouseMove(eng::Vec2 deltaPos) override;
    /// Zooms the rig by touchZoomSpeed times the pinch's distance change, in the firework's bounds.
    void OnSwap(std::array<eng::Touch, 2> touches, float deltaDistance) override;
    /// Logs only, in any state.
    void OnMouseRotate(eng::Vec2 deltaPos) override;
    /// No camera meaning.
    void OnDoubleMove(std::array<eng::Touch, 2> touches, eng::Vec2 deltaPos) override;
    /// No camera meaning.
    void OnDoubleClick(eng::Touch touch) override;
    /// No camera meaning.
    void OnMouseScroll() override;
    /// No camera meaning.
    void OnMouseDoubleClick() override;

private:
    /// Whether gestures may move the camera now: in the game and with no layout active.
    static bool gestureAllowed();
    void orbit(eng::Vec2 delta);

    static inline CamTouchHandler* instance_ = nullptr;
};
