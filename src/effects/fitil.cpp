/*
 * Burns a fuse down and reports when it is spent. update does nothing until the parent's
 * Pyrotechnics is active, then lights the fuse once, moves it to its depth and lets countdown run
 * the remaining time. The result leaves through fit_stop, which fuseBurntOut looks up for the
 * fireworks that poll it. The flags fit, zal and fit_stop keep lighting, spark end and burnout
 * from repeating.
 */
#include "effects/fitil.h"
#include "effects/StartTilt.h"

#include "core/Pyrotechnics.h"
#include "effects/FuseTest.h"
#include "engine/scene/World.h"

// The first direct child named FIT decides, even if others follow. Without such a child, or
// without a fitil on it, the answer stays false and the firework keeps waiting.
bool fuseBurntOut(const eng::Transform& root) {
    for (int i = 0; i < root.childCount(); ++i) {
        eng::Transform* c = root.getChild(i);
        if (c && c->object().name == "FIT") {
            auto* f = c->object().getComponent<fitil>();
            return f && f->fit_stop;
        }
    }
    return false;
}

namespace {
eng::ParticleSystem* cloneEmitter(const eng::Ref<eng::ParticleSystem>& tmpl, eng::SceneObject& parent) {
    eng::ParticleSystem* t = tmpl.get();
    if (!t) return nullptr;
    eng::SceneObject* o = eng::world().instantiate(t->object(), &parent);
    return o ? o->getComponent<eng::ParticleSystem>() : nullptr;
}
}  // namespace

void fitil::start() {
    audio = getComponent<eng::AudioSource>();
    eng::Vec3 a = applyStartTilt(transform(), randomang, std::nullopt, false);
    anglex = a.x;
    anglez = a.z;
}

void fitil::update() {
    eng::Transform* parent = transform().parent();
    auto* item = parent ? parent->object().getComponent<Pyrotechnics>() : nullptr;
    if (!item || !item->activ) return;
    if (!fit) {
        fire = cloneEmitter(fit_fire, object());
        if (eng::ParticleSystem* f = fire.get()) {
            f->transform().setLocalPosition({0, 0.265f, 0});
            // Converts degrees to radians: a fireangle of 90 becomes about 1.571.
            f->setStartRotation(fireangle * 0.017453292f);
        }
        smoke = cloneEmitter(fit_smoke, object());
        if (eng::ParticleSystem* s = smoke.get()) s->transform().setLocalPosition({0, 0.3f, 0});
        if (eng::ParticleSystem* f = fire.get()) f->play();
        if (eng::ParticleSystem* s = smoke.get()) s->play();
        if (eng::AudioSource* a = audio.get()) a->play();
        fit = true;
    }
    float dt = eng::world().clock().deltaTime;
    eng::Transform& t = transform();
    auto move = [&] { t.translate(fit_speed * dt); };
    // pipka picks the axis and direction of travel: 0 goes down in y, 1 up in y, 2 down in x.
    // fit_speed has to lead that way, or the countdown is not reached. The position is read again
    // after the move, so the frame that arrives at or passes the depth already counts.
    if (pipka == 0) {
        if (t.localPosition().y > fitil_depth) move();
        if (t.localPosition().y <= fitil_depth) countdown(dt);
    }
    if (pipka == 1) {
        if (t.localPosition().y < fitil_depth) move();
        if (t.localPosition().y >= fitil_depth) countdown(dt);
    }
    if (pipka == 2) {
        if (t.localPosition().x > fitil_depth) move();
        if (t.localPosition().x <= fitil_depth) countdown(dt);
    }
    // With Wait at 3 and iskr_stop at 2, the sparks end about one second after the depth is
    // reached and this follows two seconds later.
    if (Wait <= 0 && !fit_stop) {
        if (eng::ParticleSystem* s = smoke.get()) s->stop();
        if (eng::AudioSource* a = audio.get()) {
            a->stop();
            a->volume = 1;
            a->pitch = 1;
        }
        fit_stop = true;
    }
    // Burnt out: the countdown below zero has nothing left to do, and the fuse stays
    // in the scene with its firework.
    if (fit_stop && zal && Wait <= 0) setSleeping(true);
}

void fitil::countdown(float dt) {
    Wait -= dt;
    // zal limits this to one pass; otherwise the volume would be halved again each frame.
    if (Wait < iskr_stop && !zal) {
        if (eng::AudioSource* a = audio.get()) {
            a->volume *= 0.5f;
            a->pitch = 1.5f;
        }
        if (eng::ParticleSystem* f = fire.get()) f->stop();
        zal = true;
    }
}
