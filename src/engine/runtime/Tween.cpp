/*
 * Advances scale tweens held by value in one vector: scaleTo appends an entry, the returned handle
 * edits it by id, and step writes the eased scale to the target until the entry ends. Entries move
 * in memory as the vector changes, so a handle looks its id up on each call and does nothing once
 * the tween is gone. Completion callbacks run only after finished entries are erased, because they
 * may add or kill tweens.
 */
#include "engine/runtime/Tween.h"

#include <algorithm>

#include "engine/scene/SceneObject.h"

namespace eng {

float evaluateEase(Ease e, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    constexpr float s = 1.70158f;  // the usual overshoot: about 10 % past the end
    switch (e) {
        case Ease::Linear: return t;
        case Ease::InQuad: return t * t;
        case Ease::OutQuad: return t * (2 - t);
        case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : -1 + (4 - 2 * t) * t;
        // Passes the end and comes back: t = 0.5 gives u = -0.5 and 0.25 * (-1.35079 + 1.70158) +
        // 1, about 1.088.
        case Ease::OutBack: {
            float u = t - 1;
            return u * u * ((s + 1) * u + s) + 1;
        }
        // Dips below 0 first (about -0.088 at t = 0.5), so the scale starts by moving away from
        // its target.
        case Ease::InBack: return t * t * ((s + 1) * t - s);
    }
    return t;
}

TweenHandle& TweenHandle::ease(Ease e) {
    if (auto* t = sys_->find(id_)) t->ease = e;
    return *this;
}
TweenHandle& TweenHandle::unscaled(bool on) {
    if (auto* t = sys_->find(id_)) t->unscaled = on;
    return *this;
}
TweenHandle& TweenHandle::onComplete(std::function<void()> fn) {
    if (auto* t = sys_->find(id_)) t->done = std::move(fn);
    return *this;
}

TweenSystem::Tween* TweenSystem::find(uint64_t id) {
    for (Tween& t : tweens_)
        if (t.id == id) return &t;
    return nullptr;
}

TweenHandle TweenSystem::scaleTo(Transform& t, Vec3 to, float seconds) {
    Tween tw;
    tw.id = next_++;
    tw.target = &t.object();
    tw.from = t.localScale();
    tw.to = to;
    // A negative time becomes 0, which step treats as finished on its first pass.
    tw.duration = std::max(seconds, 0.0f);
    tweens_.push_back(std::move(tw));
    return {this, tweens_.back().id};
}

int TweenSystem::kill(Transform& t, bool complete) {
    SceneObject* o = &t.object();
    std::vector<std::function<void()>> callbacks;
    int n = 0;
    std::erase_if(tweens_, [&](Tween& tw) {
        if (tw.target.get() != o) return false;
        ++n;
        if (complete) {
            t.setLocalScale(tw.to);
            if (tw.done) callbacks.push_back(std::move(tw.done));
        }
        return true;
    });
    // Run after the erase: a callback that calls scaleTo would otherwise grow the vector while it
    // is being compacted.
    for (auto& f : callbacks) f();
    return n;
}

void TweenSystem::killAll() { tweens_.clear(); }

bool TweenSystem::isTweening(const Transform& t) const {
    for (const Tween& tw : tweens_)
        if (tw.target.get() == &t.object()) return true;
    return false;
}

void TweenSystem::step(double scaledDt, double unscaledDt) {
    std::vector<std::function<void()>> callbacks;
    // Tweens made by callbacks below join after this step.
    size_t n = tweens_.size();
    std::vector<uint64_t> finished;
    for (size_t i = 0; i < n; ++i) {
        Tween& tw = tweens_[i];
        SceneObject* o = tw.target.get();
        if (!o) {
            finished.push_back(tw.id);
            continue;
        }
        tw.elapsed += tw.unscaled ? unscaledDt : scaledDt;
        // The 1e-9 margin absorbs rounding in the summed steps, so a tween does not need one more
        // frame when the sum falls just short of its duration.
        float f = tw.duration > 0 && tw.elapsed + 1e-9 < tw.duration ? float(tw.elapsed / tw.duration) : 1.0f;
        float k = evaluateEase(tw.ease, f);
        o->transform().setLocalScale(tw.from + (tw.to - tw.from) * k);
        if (f >= 1.0f) {
            // Interpolating with k = 1 can still round, so the exact target is written.
            o->transform().setLocalScale(tw.to);
            finished.push_back(tw.id);
            if (tw.done) callbacks.push_back(std::move(tw.done));
        }
    }
    std::erase_if(tweens_, [&](const Tween& tw) { return std::find(finished.begin(), finished.end(), tw.id) != finished.end(); });
    for (auto& f : callbacks) f();
}

}  // namespace eng
