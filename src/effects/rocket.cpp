/*
 * Flies a rocket from the end of its fuse to its burst. start attaches the trail and draws the
 * lean, the wind and the flight time. update waits for fuseBurntOut, spends LifeTime on the climb,
 * and once it runs out leaves a burst and smoke at the rocket's last pose. start_ and stop let
 * launch and burst happen once each, and the frame that uses up LifeTime also bursts.
 */
#include "effects/rocket.h"
#include "effects/StartTilt.h"

#include "effects/FuseTest.h"
#include "engine/math/Mathf.h"
#include "engine/scene/World.h"

namespace {
// A clip drawn from the first `limit` entries; lists shorter than the draw wrap
// round instead of reading past their end.
eng::ClipPtr drawClip(const std::vector<eng::ClipPtr>& clips, int limit) {
    if (clips.empty()) return nullptr;
    int i = eng::world().random().range(0, limit);
    // With a limit of 3 and two clips, draws 0, 1 and 2 give clips 0, 1 and 0, so the first comes
    // up twice as often.
    return clips[size_t(i) % clips.size()];
}
}  // namespace

void rocket::start() {
    eng::World& w = eng::world();
    if (eng::ParticleSystem* t = fire.get()) {
        // Made a child of the rocket, so the trail travels with it.
        eng::SceneObject* trail = w.instantiate(t->object(), &object());
        trail->transform().setLocalPosition(pos);
        fire2 = trail->getComponent<eng::ParticleSystem>();
        if (eng::ParticleSystem* f = fire2.get()) f->setStartColor(FIRE_COLOR);
        if (eng::Transform* c = trail->transform().getChild(0))
            if (auto* ps = c->object().getComponent<eng::ParticleSystem>()) ps->setStartColor(FIRE_COLOR);
    }
    angley = applyStartTilt(transform(), 4, 30, false).y;
    // anglex and anglez hold the wind's lean instead, drawn next.
    eng::Random& r = w.random();
    anglex = r.range(veterMin, veterMax);
    anglez = r.range(veterMin, veterMax);
    LifeTime = r.range(LifeTimeMin, LifeTimeMax);
    if (eng::Transform* c = transform().getChild(0)) audio = c->object().getComponent<eng::AudioSource>();
}

void rocket::update() {
    if (stop && LifeTime <= 0) return setSleeping(true);  // burst and fallen
    if (!fuseBurntOut(transform())) return;
    eng::World& w = eng::world();
    float dt = w.clock().deltaTime;
    // A flight time drawn at 0 or below skips the launch and bursts as soon as the fuse is out.
    if (LifeTime > 0) {
        if (!start_) {
            if (eng::ParticleSystem* f = fire2.get()) f->play();
            if (eng::AudioSource* a = audio.get()) {
                a->clip = drawClip(VzletSound, 3);
                a->spatialBlend = 0.5f;
                a->minDistance = 10;
                a->maxDistance = 350;
                a->play();
            }
            start_ = true;
        }
        LifeTime -= dt;
        if (speed < max_speed) speed += forward;
        // A triangle wave between 1.2 and -1.2 that repeats every 0.4 seconds: 1.2 at time 0, 0 at
        // 0.1, -1.2 at 0.2.
        angle = (0.1f - eng::pingPong(float(w.clock().time), 0.2f)) * 12;
        transform().translate({0, speed * dt, 0});
        transform().rotate({angle + anglex * dt, 0, angle + anglez * dt});
    }
    if (LifeTime <= 0 && !stop) {
        // The pose is read before the rocket is moved away below, or the burst would appear under
        // the ground.
        eng::Vec3 p = transform().position();
        eng::Vec3 e = transform().eulerAngles();
        if (eng::ParticleSystem* b = boom.get()) {
            // For an upright rocket x becomes -90, which points an emitter's +z axis straight up.
            // Neither clone has a parent, so both stay in the sky when the rocket leaves.
            eng::SceneObject* o = w.instantiate(b->object(), p, eng::Quat::euler(e.x - 90, e.y, e.z));
            if (auto* ps = o->getComponent<eng::ParticleSystem>()) ps->play();
        }
        if (eng::ParticleSystem* s = smoke.get()) {
            eng::SceneObject* o = w.instantiate(s->object(), p, eng::Quat::identity());
            if (auto* ps = o->getComponent<eng::ParticleSystem>()) ps->play();
        }
        if (eng::ParticleSystem* f = fire2.get()) f->stop();
        transform().setPosition({0, -2, 0});
        if (eng::AudioSource* a = audio.get()) {
            // BoomSound is only the fallback for an empty TreskSound; if both are empty, the clip
            // is set to null.
            const auto& list = TreskSound.empty() ? BoomSound : TreskSound;
            a->clip = drawClip(list, int(list.size()));
            a->play();
        }
        stop = true;
    }
}
