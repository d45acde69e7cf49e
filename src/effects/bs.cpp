// The battery cake's salvo: grid order, burst choice, pauses and the shot sound.
#include "effects/bs.h"

#include "effects/FuseTest.h"
#include "engine/scene/World.h"

void bs::start() {
    angley = eng::world().random().range(-30.0f, 30.0f);
    transform().rotate({0, angley, 0});
    if (eng::Transform* c = transform().getChild(1)) shot_audio = c->object().getComponent<eng::AudioSource>();
}

void bs::update() {
    if (start_) return setSleeping(true);  // its routine fires the shots
    if (!fuseBurntOut(transform())) return;
    if (eng::AudioSource* a = shot_audio.get()) {
        a->spatialBlend = 0.75f;
        a->minDistance = 20;
        a->maxDistance = 250;
    }
    eng::world().startRoutine(this, Zalp_Event());
    start_ = true;
}

eng::Routine bs::Zalp_Event() {
    eng::Random& r = eng::world().random();
    // Both signs flip at the top of each row, so this starts negated. With step 0.3 and start_x
    // 0.6, row 0 runs x from -0.6 to 0.6 and row 1 runs back from 0.6 to -0.6.
    step2 = -step;
    // The bounds are inclusive: sizes of 4 and 4 give five rows of five tubes, 25 shots.
    for (j = 0; j <= z_size; ++j) {
        // EndMin and EndMax serve two purposes: with End they replace the pause between shots in
        // the last row, without it they are the pause after each row.
        if (j == z_size && End) {
            WaitMin = EndMin;
            WaitMax = EndMax;
        }
        z = start_z + step * float(j);
        start_x = -start_x;
        step2 = -step2;
        for (i = 0; i <= x_size; ++i) {
            // Must come before the shell is fired, because the shell reads snaradcount from the
            // cake.
            chooseBurst();
            float wait = r.range(WaitMin, WaitMax);
            eng::Vec3 at{start_x + step2 * float(i), y, z};
            fireTube(zalp, at);
            fireTube(snarad, at);
            if (eng::AudioSource* a = shot_audio.get(); a && !ShotSound.empty()) {
                a->clip = ShotSound[size_t(r.range(0, int(ShotSound.size())))];
                a->play();
            }
            co_await eng::WaitSeconds{wait};
        }
        if (!End) co_await eng::WaitSeconds{r.range(EndMin, EndMax)};
    }
}

void bs::chooseBurst() {
    int n = int(Zaradi.size());
    // The last entry is kept back for the finale row, so neither the cycle nor the
    // random draw ever reaches it.
    if (RandomZalp)
        snaradcount = eng::world().random().range(0, n - 1);
    else
        snaradcount = snaradcount == n - 2 ? 0 : snaradcount + 1;
    // Applied after the choice above so that it wins for the whole last row. With four entries the
    // cycle would step from 3 to 4 there, and this brings it back to 3.
    if (EndPart && j == z_size) snaradcount = n - 1;
}

void bs::fireTube(const eng::Ref<eng::ParticleSystem>& tmpl, const eng::Vec3& at) {
    eng::ParticleSystem* t = tmpl.get();
    if (!t) return;
    // Parented to the cake and placed in local space, so the grid turns with the cake's random
    // angle.
    eng::SceneObject* o = eng::world().instantiate(t->object(), &object());
    if (!o) return;
    o->transform().setLocalPosition(at);
    if (auto* ps = o->getComponent<eng::ParticleSystem>()) ps->play();
}
