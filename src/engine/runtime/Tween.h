// Tweens: a transform's local scale moved to a target over a duration along an
// easing curve, in scaled time (stops while the time scale is 0) or unscaled time.
// Each tween runs in the frame's tween stage; when it reaches its end it sets the
// exact target and then calls its completion callback, which may start new tweens
// (they first advance in the next frame). A tween whose object is gone ends without
// its callback. Killing the tweens of a transform stops them where they are, and
// their callbacks do not run unless asked.
//
//   world.tweens().scaleTo(box, {1, 1, 1}, 1.0f).ease(Ease::OutBack).unscaled()
//        .onComplete([&] { ... });
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/math/Vec.h"
#include "engine/scene/Ref.h"

namespace eng {

class Transform;
class SceneObject;

enum class Ease { Linear, InQuad, OutQuad, InOutQuad, OutBack, InBack };

/// The eased fraction of `t` in [0, 1].
float evaluateEase(Ease e, float t);

class TweenSystem;

/// Sets the options of a tween just started; holds no tween itself.
class TweenHandle {
public:
    /// The easing curve (Linear by default).
    TweenHandle& ease(Ease e);
    /// Runs in unscaled time: it goes on while the time scale is 0.
    TweenHandle& unscaled(bool on = true);
    /// Called once when the tween reaches its end.
    TweenHandle& onComplete(std::function<void()> fn);
    /// The tween's id (0 when it was not started).
    uint64_t id() const { return id_; }

private:
    friend class TweenSystem;
    TweenHandle(TweenSystem* s, uint64_t id) : sys_(s), id_(id) {}
    TweenSystem* sys_;
    uint64_t id_;
};

class TweenSystem {
public:
    /// Tweens the local scale of `t` from what it is now to `to` over `seconds`.
    TweenHandle scaleTo(Transform& t, Vec3 to, float seconds);
    /// Stops every tween of `t`; with `complete` they jump to their end and call back. Returns how many.
    int kill(Transform& t, bool complete = false);
    /// Stops every tween.
    void killAll();
    /// Whether `t` has a running tween.
    bool isTweening(const Transform& t) const;
    /// Number of running tweens.
    int count() const { return int(tweens_.size()); }
    /// Advances every tween by seconds of scaled and unscaled time; called by the frame.
    void step(double scaledDt, double unscaledDt);

private:
    friend class TweenHandle;
    struct Tween {
        uint64_t id;
        Ref<SceneObject> target;
        Vec3 from, to;
        float duration;
        double elapsed = 0;  // double: sixty steps of 1/60 s make a whole second
        Ease ease = Ease::Linear;
        bool unscaled = false;
        std::function<void()> done;
    };
    Tween* find(uint64_t id);
    std::vector<Tween> tweens_;
    uint64_t next_ = 1;
};

}  // namespace eng
