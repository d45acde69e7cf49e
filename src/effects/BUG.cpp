// The ground spinner's spin, flight and explosion (see BUG.h).
#include "effects/BUG.h"

#include "effects/FuseTest.h"
#include "effects/GroundFx.h"
#include "engine/scene/World.h"

void BUG::start() {
    eng::Random& r = eng::world().random();
    wait = r.range(2.75f, 3.0f);
    angley = r.range(-60.0f, 60.0f);
    transform().rotate({0, angley, 0});
    posx = r.range(-5.0f, 5.0f);
    posz = r.range(-5.0f, 5.0f);
    audio = childAudio(transform(), 1);
}

void BUG::update() {
    // Explosion sets `stop` with `wait` already run out, so the next update only puts the
    // component to sleep.
    if (stop && wait <= 0) return setSleeping(true);  // exploded
    if (!fuseBurntOut(transform())) return;
    float dt = eng::world().clock().deltaTime;
    eng::Transform& t = transform();
    if (wait > 0) {
        wait -= dt;
        // From a speed of 0 the spin reaches -4600 in the 46th frame, the first to pass the
        // lift-off test below, and stops growing at -6000 in the 60th.
        if (speed > -6000) speed -= 100;
        if (speed < -4500) {
            if (speed2 < 50) speed2 += 0.275f;
            posx2 += posx * dt;
            posz2 += posz * dt;
            t.translate({0, speed2 * dt, 0});
            // translate() moves along the spinner's own y axis; this then replaces x and z with
            // the summed drift and keeps only the height gained.
            t.setPosition({posx2, t.position().y, posz2});
        }
        t.rotate({0, speed * dt, 0});
        if (!start_) ignite();
    }
    // Tested after the countdown, so the explosion comes in the same frame in which `wait` runs
    // out.
    if (wait <= 0 && !stop) explode();
}

void BUG::ignite() {
    eng::World& w = eng::world();
    if (eng::Transform* c = transform().getChild(0)) w.destroy(&c->object());
    if (eng::ParticleSystem* f = fire.get()) f->play();
    if (eng::AudioSource* a = audio.get()) {
        // The first three entries are the spinning sounds; the fourth is the bang.
        a->minDistance = 10;
        a->maxDistance = 200;
        if (eng::ClipPtr clip = drawClip(bugsound, 3)) {
            a->clip = clip;
            a->play();
        }
    }
    start_ = true;
}

void BUG::explode() {
    // Read before the spinner is put away at the end, so both effects start where it burst.
    eng::Vec3 p = transform().position();
    playEffect(cloneEmitterAt(boom, p, eng::Quat::identity()));
    playEffect(cloneEmitterAt(smoke, p, eng::Quat::identity()));
    if (eng::ParticleSystem* f = fire.get()) f->stop();
    if (eng::AudioSource* a = audio.get()) {
        if (bugsound.size() > 3) {
            a->clip = bugsound[3];
            a->play();
        } else {
            a->stop();  // no bang clip: a silent explosion rather than the whistle going on
        }
    }
    stop = true;
    transform().setPosition({0, -1, 0});
}
