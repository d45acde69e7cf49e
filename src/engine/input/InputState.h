// The per-frame input state. Backends (window events) and the script harness write
// raw events into it; the engine and the game read it during the frame.
// Screen coordinates are pixels with the origin at the bottom-left corner.
//
// Touches as mouse input: once turned on, the first touch of a frame also moves the
// mouse and drives the left button (began presses it, moved and stationary hold it,
// ended and canceled release it; a touch that stops being reported without an end
// releases it too). Such frames answer mouseFromTouch(), so that the event system,
// which already dispatches the finger itself, does not press a second time.
#pragma once
#include <set>
#include <string>
#include <vector>

#include "engine/math/Vec.h"

namespace eng {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vec2 position;
    Vec2 deltaPosition;  // movement since the previous frame
    TouchPhase phase = TouchPhase::Began;
};

class InputState {
public:
    /// Clears what lasts one frame (presses, releases, scroll, touches); keeps held state.
    void beginFrame();

    /// Pointer position in pixels, origin bottom-left.
    void setMousePosition(Vec2 p) { mousePos_ = p; }
    /// Button 0 left, 1 right, 2 middle.
    void mouseButton(int button, bool down);
    void addScroll(float dy) { scroll_ += dy; }
    /// Key names: "A".."Z", "0".."9", "Escape", "LeftShift", "Space", "Return", ...
    void key(const std::string& name, bool down);
    /// Adds one finger's record for this frame; fill the oldest finger first.
    void addTouch(const Touch& t);
    /// Turns the reporting of touches as mouse input on or off (off at start).
    void setTouchesDriveMouse(bool on);
    void requestQuit() { quit_ = true; }
    /// The window lost focus or the app went to the background during this frame.
    void notifyFocusLost() { focusLost_ = true; }
    void setScreenSize(int w, int h) { width_ = w; height_ = h; }

    Vec2 mousePosition() const { return mousePos_; }
    bool getMouseButton(int b) const { return b >= 0 && b < 3 && held_[b]; }
    bool getMouseButtonDown(int b) const { return b >= 0 && b < 3 && down_[b]; }
    bool getMouseButtonUp(int b) const { return b >= 0 && b < 3 && up_[b]; }
    float scrollDelta() const { return scroll_; }
    bool getKey(const std::string& k) const { return keysHeld_.count(k) > 0; }
    bool getKeyDown(const std::string& k) const { return keysDown_.count(k) > 0; }
    bool getKeyUp(const std::string& k) const { return keysUp_.count(k) > 0; }
    const std::vector<Touch>& touches() const { return touches_; }
    int touchCount() const { return int(touches_.size()); }
    /// Touch `i` of this frame, 0 <= i < touchCount().
    const Touch& getTouch(int i) const { return touches_.at(size_t(i)); }
    bool touchesDriveMouse() const { return touchesDriveMouse_; }
    /// The left button's state this frame comes from the first touch, not a mouse.
    bool mouseFromTouch() const { return mouseFromTouch_; }
    bool quitRequested() const { return quit_; }
    bool focusLost() const { return focusLost_; }
    int screenWidth() const { return width_; }
    int screenHeight() const { return height_; }

private:
    Vec2 mousePos_;
    bool held_[3] = {}, down_[3] = {}, up_[3] = {};
    float scroll_ = 0;
    std::set<std::string> keysHeld_, keysDown_, keysUp_;
    std::vector<Touch> touches_;
    bool quit_ = false;
    bool focusLost_ = false;
    bool touchesDriveMouse_ = false;
    bool mouseFromTouch_ = false;
    bool touchHolds_ = false;      // the left button is held by a touch
    bool touchMayResume_ = false;  // released at frame start until the touch shows again
    int width_ = 1280, height_ = 720;
};

}  // namespace eng
