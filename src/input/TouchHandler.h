// The gesture recognizer: once per frame it turns raw touches (or, with touchControl
// off, the mouse) into gestures and reports each through an overridable hook. The
// hooks of this base do nothing (three only log); CamTouchHandler gives them their
// meaning. One recognizer is expected per scene; `Instance` names it.
//
// Touch gestures: one finger taps (OnClick, or OnDoubleClick when it lands within
// _doubleClickMaxTime of the previous press and barely moved), moves (OnMove once
// _distanceToMove pixels from the corner origin), and ends (OnCanceled); two moving
// fingers either move in parallel (OnDoubleMove) or pinch (OnSwap, with the change of
// their distance since the pinch began). Mouse gestures: press, double press, drag,
// Shift-drag, scroll and release. Movements are scaled from screen pixels to
// _baseResolution while _deltaPositionRelativeToResolution is set.
//
// Creation records the screen size once and turns on the engine's reporting of
// touches as mouse input, so the mouse path also serves a touch screen.
#pragma once
#include <array>

#include "engine/input/InputState.h"
#include "engine/math/Vec.h"
#include "engine/runtime/Signal.h"
#include "engine/scene/Component.h"
#include "engine/scene/FieldVisitor.h"

class TouchHandler : public eng::Behaviour {
    ENG_COMPONENT(TouchHandler, "TouchHandler")
public:
    // ---- scene settings
    bool touchControl = true;
    float _doubleClickMaxTime = 0.1f;
    float _doubleClickMaxDistance = 5;
    float _distanceToMove = 3;
    float _doubleMoveDeltaPosOffset = 2;
    bool _deltaPositionRelativeToResolution = true;
    eng::Vec2 _baseResolution{667, 1125};

    // ---- written by code only
    eng::Vec2 _mouseLeftStartPosition;
    eng::Vec2 _mouseLeftLastPosition;
    float _mouseLeftLastTime = 0;
    float _swapLastDistance = 0;

    /// Screen size in pixels, recorded once when a recognizer is created.
    static inline eng::Vec2 _curResolution;
    /// Raised after every double tap, with the touch that made it.
    static inline eng::Signal<eng::Touch> OnDoubleClick_event;

    template <class V>
    void fields(V& v) {
        v("touchControl", touchControl);
        v("_doubleClickMaxTime", _doubleClickMaxTime);
        v("_doubleClickMaxDistance", _doubleClickMaxDistance);
        v("_distanceToMove", _distanceToMove);
        v("_doubleMoveDeltaPosOffset", _doubleMoveDeltaPosOffset);
        v("_deltaPositionRelativeToResolution", _deltaPositionRelativeToResolution);
        v("_baseResolution", _baseResolution);
        v.state("_curResolution", _curResolution);
        v.state("_mouseLeftStartPosition", _mouseLeftStartPosition);
        v.state("_mouseLeftLastPosition", _mouseLeftLastPosition);
        v.state("_mouseLeftLastTime", _mouseLeftLastTime);
        v.state("_swapLastDistance", _swapLastDistance);
    }

    /// Names this recognizer the instance at once, before its creation hook.
    TouchHandler();
    /// A copy (a cloned template) is a recognizer of its own and becomes the instance.
    TouchHandler(const TouchHandler& o);
    /// Copies the settings and state fields.
    TouchHandler& operator=(const TouchHandler&) = default;
    /// Clears the instance if it is still this one.
    ~TouchHandler() override;

    /// The single recognizer: set on construction and creation, cleared on destruction.
    static TouchHandler* Instance() { return instance_; }
    /// Screen size in pixels (width, height) as recorded at creation.
    static eng::Vec2 Resolution() { return _curResolution; }
    /// Base width over screen width.
    float ResolutionFactorX() const { return _baseResolution.x / _curResolution.x; }
    /// Base height over screen height.
    float ResolutionFactorY() const { return _baseResolution.y / _curResolution.y; }
    /// A pixel movement scaled to the base resolution.
    eng::Vec2 RelativeDeltaPos(eng::Vec2 deltaPos) const;
    /// Whether two fingers' frame movements count as one parallel move (NaN counts).
    bool IsDoubleMove(eng::Vec3 deltaPosTouch1, eng::Vec3 deltaPosTouch2) const;

    /// Creation: names the instance, records the screen size, turns on touches as mouse input.
    void awake() override;
    /// Clears the instance.
    void onDestroy() override;
    /// Runs UpdateTouchHandler.
    void update() override;

    /// Forgets the last pointer position and press time (no caller in the game).
    virtual void ResetActionValues();
    /// The recognizer's frame step: the touch path or the mouse path.
    virtual void UpdateTouchHandler();
    /// Left-button drag beyond the move threshold; `deltaPos` is this frame's movement.
    virtual void OnMouseMove(eng::Vec2 deltaPos);
    /// Left-button drag with left Shift held, from the first held frame.
    virtual void OnMouseRotate(eng::Vec2 deltaPos);
    /// Left-button press that is not a double press.
    virtual void OnMouseClick();
    /// Second left-button press within _doubleClickMaxTime.
    virtual void OnMouseDoubleClick();
    /// The wheel moved this frame.
    virtual void OnMouseScroll();
    /// Left button released.
    virtual void OnMouseUp();
    /// One finger moved beyond the threshold; its delta is scaled when scaling is on.
    virtual void OnMove(eng::Touch touch);
    /// Two fingers moved in parallel; `deltaPos` is their mean frame movement.
    virtual void OnDoubleMove(std::array<eng::Touch, 2> touches, eng::Vec2 deltaPos);
    /// Two fingers pinched; `deltaDistance` is the change of their distance since the pinch began.
    virtual void OnSwap(std::array<eng::Touch, 2> touches, float deltaDistance);
    /// One finger touched down, not as a double tap.
    virtual void OnClick(eng::Touch touch);
    /// One finger touched down as a double tap.
    virtual void OnDoubleClick(eng::Touch touch);
    /// The single finger ended or was canceled.
    virtual void OnCanceled(eng::Touch touch);

private:
    /// Press timing shared by taps and mouse presses: seconds since the previous press.
    float pressInterval();
    void updateTouches(const eng::InputState& in);
    void updateMouse(const eng::InputState& in);

    static inline TouchHandler* instance_ = nullptr;
};
