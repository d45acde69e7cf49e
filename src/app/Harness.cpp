/*
 * Plays script actions into the world's input, frame by frame. beforeFrame first ends the presses
 * queued by the previous call, then runs the actions due now, with next_ marking how far the
 * script has got. A click or tap presses at once and leaves its release in releases_ for the next
 * call. Failed lookups and callbacks throw a HarnessError that opens with the script name and
 * line. Frame numbers must rise from call to call, since next_ never moves back.
 */
#include "app/Harness.h"

#include "app/Trace.h"
#include "engine/physics/Collider.h"
#include "engine/render/RenderComponents.h"
#include "engine/runtime/Log.h"
#include "engine/scene/World.h"
#include "engine/ui/RectTransform.h"

namespace fw {

namespace {
constexpr int kTapFinger = 9;  // a finger id no script touch is likely to use
}

std::string Harness::where(const ScriptAction& a) const { return name_ + ":" + std::to_string(a.line); }

// Only presses; the stored point lets the next beforeFrame release at the same spot with the same
// pointer.
void Harness::clickAt(eng::World& w, float x, float y, ScriptPointer with) {
    eng::InputState& in = w.input();
    if (with == ScriptPointer::Mouse) {
        in.setMousePosition({x, y});
        in.mouseButton(0, true);
    } else {
        in.addTouch({kTapFinger, {x, y}, {0, 0}, eng::TouchPhase::Began});
    }
    releases_.push_back({x, y, with});
}

bool Harness::beforeFrame(eng::World& w, int frame, Trace& trace, int& exitCode) {
    eng::InputState& in = w.input();
    // Taps of the previous frame end now.
    for (const Release& r : releases_) {
        if (r.with == ScriptPointer::Mouse) {
            in.setMousePosition({r.x, r.y});
            in.mouseButton(0, false);
        } else {
            in.addTouch({kTapFinger, {r.x, r.y}, {0, 0}, eng::TouchPhase::Ended});
        }
    }
    releases_.clear();
    // Stops at the first action of a later frame, so the list must be sorted by frame. With frames
    // 3, 5, 4 the last is reached only on frame 5 and then dropped as past.
    while (next_ < actions_.size() && actions_[next_].at <= frame) {
        const ScriptAction& a = actions_[next_++];
        if (a.at < frame) continue;
        if (a.kind == "click") {
            eng::SceneObject* o = w.find(a.object);
            if (!o) throw HarnessError(where(a) + ": no active object named \"" + a.object + "\"");
            // UI objects are hit at the centre of their screen rectangle and need no camera.
            if (auto* ui = o->getComponent<eng::RectTransform>()) {
                eng::Vec2 c = ui->screenRect().center();
                clickAt(w, c.x, c.y, a.with);
                continue;
            }
            eng::Camera* cam = eng::Camera::main();
            if (!cam) throw HarnessError(where(a) + ": no main camera to aim the click with");
            eng::Vec3 p = o->transform().position();
            // An object's origin can lie outside its collider, so the collider's centre is the
            // better target.
            if (auto* c = o->getComponent<eng::Collider>()) p = c->worldCenter();
            eng::Vec3 s = cam->worldToScreenPoint(p);
            if (s.z <= 0) throw HarnessError(where(a) + ": \"" + a.object + "\" is behind the camera");
            clickAt(w, s.x, s.y, a.with);
        } else if (a.kind == "tap") {
            clickAt(w, a.x, a.y, a.with);
        } else if (a.kind == "touch") {
            for (const ScriptTouch& t : a.touches) in.addTouch({t.id, {t.x, t.y}, {t.dx, t.dy}, t.phase});
        } else if (a.kind == "mouse") {
            in.setMousePosition({a.x, a.y});
            // Held is sent as a press just like Down; a state other than these three leaves the
            // button untouched.
            auto button = [&](int b, ScriptButton s) {
                if (s == ScriptButton::Down || s == ScriptButton::Held) in.mouseButton(b, true);
                if (s == ScriptButton::Up) in.mouseButton(b, false);
            };
            button(0, a.left);
            button(1, a.right);
            if (a.scroll != 0) in.addScroll(a.scroll);
        } else if (a.kind == "key") {
            in.key(a.key, a.down);
        } else if (a.kind == "native") {
            w.nativeMessages().post(a.object, a.method, a.arg);
        } else if (a.kind == "snapshot") {
            trace.snapshot(w, frame);
        } else if (a.kind == "screenshot") {
            std::string err;
            // An unset callback leaves err empty, which is then reported as no renderer.
            if (!screenshot || !screenshot(a.file, &err))
                throw HarnessError(where(a) + ": screenshot failed: " + (err.empty() ? "no renderer" : err));
        } else if (a.kind == "quit") {
            exitCode = a.code;
            // Later actions of this frame are not run.
            return false;
        } else if (a.kind == "pick") {
            // Until the callback is set, a pick fails just like an unknown id.
            if (!pick || !pick(a.id))
                throw HarnessError(where(a) + ": no catalogue firework with id " + std::to_string(a.id));
        }
    }
    return true;
}

}  // namespace fw
