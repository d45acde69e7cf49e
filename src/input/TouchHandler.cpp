// The gesture recognizer's frame step. Thresholds compare in screen pixels; only
// the reported movements are scaled to the base resolution.
#include "input/TouchHandler.h"

#include <cmath>

#include "engine/runtime/Log.h"
#include "engine/scene/World.h"

namespace {

/// The engine's approximate test against (0, 0).
bool isZero(eng::Vec2 v) {
    // The squared length spares a square root: 1e-10 squared means any vector shorter than 0.00001
    // counts as zero. The mouse path uses this to read a stored position of (0, 0) as "none yet".
    return v.sqrLength() < 1e-10f;
}

float distance(eng::Vec2 a, eng::Vec2 b) {
    return (a - b).length();
}

}  // namespace

TouchHandler::TouchHandler() {
    instance_ = this;
}

TouchHandler::TouchHandler(const TouchHandler& o) : eng::Behaviour(o) {
    *this = o;
    instance_ = this;
}

// A recognizer freed without its destruction hook (a template, a failed load) must
// not stay reachable.
TouchHandler::~TouchHandler() {
    // A copy made later may have become the instance, so an older recognizer that dies must leave
    // that pointer alone.
    if (instance_ == this) instance_ = nullptr;
}

eng::Vec2 TouchHandler::RelativeDeltaPos(eng::Vec2 deltaPos) const {
    // Each axis has its own factor. On a 1334 x 2250 screen with the default base of 667 x 1125
    // both are 0.5, so (10, 20) becomes (5, 10). The screen size must have been recorded by awake
    // first.
    return {ResolutionFactorX() * deltaPos.x, ResolutionFactorY() * deltaPos.y};
}

bool TouchHandler::IsDoubleMove(eng::Vec3 deltaPosTouch1, eng::Vec3 deltaPosTouch2) const {
    // With the default offset of 2, movements (5, 0) and (4, 1) differ by about 1.4 and are
    // parallel, while (5, 0) and (-5, 0) differ by 10 and make a pinch.
    return !((deltaPosTouch1 - deltaPosTouch2).length() > _doubleMoveDeltaPosOffset);
}

void TouchHandler::awake() {
    instance_ = this;
    const eng::InputState& in = object().world().input();
    _curResolution = {float(in.screenWidth()), float(in.screenHeight())};
    object().world().input().setTouchesDriveMouse(true);
}

void TouchHandler::onDestroy() {
    instance_ = nullptr;
}

void TouchHandler::update() {
    UpdateTouchHandler();
}

void TouchHandler::ResetActionValues() {
    _mouseLeftLastPosition = {0, 0};
    _mouseLeftLastTime = 0;
}

float TouchHandler::pressInterval() {
    float now = float(object().world().clock().time);
    if (_mouseLeftLastTime == 0) _mouseLeftLastTime = now;
    float dt = now - _mouseLeftLastTime;
    _mouseLeftLastTime = now;
    return dt;
}

void TouchHandler::UpdateTouchHandler() {
    const eng::InputState& in = object().world().input();
    if (touchControl)
        updateTouches(in);
    else
        updateMouse(in);
}

void TouchHandler::updateTouches(const eng::InputState& in) {
    int count = in.touchCount();
    if (count == 0) return;
    if (count == 2) {
        eng::Touch t0 = in.getTouch(0), t1 = in.getTouch(1);
        // Both fingers must move in the same frame; otherwise the pinch start is dropped and the
        // next pinch frame sets a new one.
        if (t0.phase != eng::TouchPhase::Moved || t1.phase != eng::TouchPhase::Moved) {
            _swapLastDistance = 0;
            return;
        }
        std::array<eng::Touch, 2> touches{t0, t1};
        eng::Vec3 d0{t0.deltaPosition.x, t0.deltaPosition.y, 0};
        eng::Vec3 d1{t1.deltaPosition.x, t1.deltaPosition.y, 0};
        if (IsDoubleMove(d0, d1)) {
            eng::Vec2 d = (t0.deltaPosition + t1.deltaPosition) / 2;
            if (_deltaPositionRelativeToResolution) d = RelativeDeltaPos(d);
            OnDoubleMove(touches, d);
            return;
        }
        eng::Vec2 v = t0.position - t1.position;
        // Scaling the vector before taking its length puts the pinch distance in base-resolution
        // units too.
        if (_deltaPositionRelativeToResolution) v = RelativeDeltaPos(v);
        float dist = v.length();
        if (_swapLastDistance == 0) _swapLastDistance = dist;
        // Measured from the pinch's start, not the last frame: a held spread keeps zooming.
        float deltaDistance = dist - _swapLastDistance;
        // The frame that sets the start always has a change of 0 and ends here. With a start of
        // 200, later distances of 230 and 250 report 30 and then 50.
        if (deltaDistance == 0 || std::isnan(deltaDistance)) return;
        OnSwap(touches, deltaDistance);
        return;
    }
    if (count > 2) {
        _swapLastDistance = 0;
        return;
    }

    _swapLastDistance = 0;
    eng::Touch t = in.getTouch(0);
    if (t.phase == eng::TouchPhase::Began) {
        float dt = pressInterval();
        float m = t.deltaPosition.length();
        if (dt > 0 && m <= _doubleClickMaxDistance && dt <= _doubleClickMaxTime) {
            OnDoubleClick(t);
            if (OnDoubleClick_event.hasSubscribers()) OnDoubleClick_event(t);
        } else {
            OnClick(t);
        }
    }
    if (t.phase == eng::TouchPhase::Moved) {
        _mouseLeftLastPosition = t.position;
        // Touches never set the start point, so this measures from the corner origin.
        if (distance(t.position, _mouseLeftStartPosition) < _distanceToMove) return;
        _mouseLeftStartPosition = {0, 0};
        if (_deltaPositionRelativeToResolution) t.deltaPosition = RelativeDeltaPos(t.deltaPosition);
        OnMove(t);
    }
    if (t.phase == eng::TouchPhase::Ended || t.phase == eng::TouchPhase::Canceled) {
        _mouseLeftLastPosition = {0, 0};
        _mouseLeftStartPosition = {0, 0};
        OnCanceled(t);
    }
}

void TouchHandler::updateMouse(const eng::InputState& in) {
    eng::Vec2 mouse = in.mousePosition();
    // Release comes before press, so when both fall in one frame the new press keeps its start
    // point.
    if (in.getMouseButtonUp(0)) {
        _mouseLeftLastPosition = {0, 0};
        _mouseLeftStartPosition = {0, 0};
        OnMouseUp();
    }
    if (in.getMouseButtonDown(0)) {
        float dt = pressInterval();
        _mouseLeftStartPosition = mouse;
        if (dt > 0 && dt <= _doubleClickMaxTime)
            OnMouseDoubleClick();
        else
            OnMouseClick();
    }
    if (in.getMouseButton(0)) {
        // After a release the last position is zero, so the first held frame takes the current one
        // and its movement is 0 instead of a jump from the corner.
        if (isZero(_mouseLeftLastPosition)) _mouseLeftLastPosition = mouse;
        eng::Vec2 d = mouse - _mouseLeftLastPosition;
        _mouseLeftLastPosition = mouse;
        if (_deltaPositionRelativeToResolution) d = RelativeDeltaPos(d);
        if (in.getKey("LeftShift")) {
            OnMouseRotate(d);
        } else {
            // Below the threshold the frame reports nothing more, not even the wheel.
            if (distance(mouse, _mouseLeftStartPosition) < _distanceToMove) return;
            // Once a drag passes the threshold, its start becomes the corner, so later small steps
            // still pass. From (100, 100), a move to (102, 100) is silent, (104, 100) reports only
            // its own 2 pixels, and (105, 100) then measures over 100 from the corner.
            _mouseLeftStartPosition = {0, 0};
            OnMouseMove(d);
        }
    }
    if (std::fabs(in.scrollDelta()) > 0) OnMouseScroll();
}

void TouchHandler::OnMouseMove(eng::Vec2) {}
void TouchHandler::OnMouseRotate(eng::Vec2) {
    eng::log("OnMouseRotate BASE");
}
void TouchHandler::OnMouseClick() {}
void TouchHandler::OnMouseDoubleClick() {}
void TouchHandler::OnMouseScroll() {}
void TouchHandler::OnMouseUp() {}
void TouchHandler::OnMove(eng::Touch) {}
void TouchHandler::OnDoubleMove(std::array<eng::Touch, 2>, eng::Vec2) {
    eng::log("OnDoubleMove");
}
void TouchHandler::OnSwap(std::array<eng::Touch, 2>, float) {
    eng::log("OnSwap");
}
void TouchHandler::OnClick(eng::Touch) {}
void TouchHandler::OnDoubleClick(eng::Touch) {}
void TouchHandler::OnCanceled(eng::Touch) {}
