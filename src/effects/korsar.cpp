// The firecracker's countdown and bang (see korsar.h).
#include "effects/korsar.h"
#include "effects/StartTilt.h"

#include <memory>

#include "core/Pyrotechnics.h"
#include "effects/GroundFx.h"
#include "engine/render/RenderComponents.h"
#include "engine/scene/World.h"

void korsar::start() {
    audios = getComponent<eng::AudioSource>();
    eng::Vec3 a = applyStartTilt(transform(), randomang, 30, true);
    anglex = a.x;
    angley = a.y;
    anglez = a.z;
    boomd2 = cloneEmitterAt(boomd, {0, 0.2f, 0}, eng::Quat::identity());
}

void korsar::update() {
    auto* item = getComponent<Pyrotechnics>();
    if (!item || !item->activ) return;
    Wait -= eng::world().clock().deltaTime;
    if (!flame) {
        if (eng::AudioSource* a = audios.get()) a->play();
        if (eng::ParticleSystem* p = flame_part.get()) p->play();
        if (eng::ParticleSystem* p = smoke_part.get()) p->play();
        if (eng::ParticleSystem* p = iskr_part.get()) p->play();
        flame = true;
    }
    if (Wait < Wait_smoke) {
        if (eng::ParticleSystem* p = flame_part.get()) p->stop();
        charPaper();
    }
    if (Wait < Wait_iskr)
        if (eng::ParticleSystem* p = iskr_part.get()) p->stop();
    if (Wait <= 0 && !smoke) bang();
}

void korsar::charPaper() {
    // One material per renderer in this engine, so only index 0 exists; other
    // indices name nothing and are skipped.
    auto* r = getComponent<eng::MeshRenderer>();
    if (!r || !r->material || mat_id != 0) return;
    eng::Vec2 burnt{offset, 0};
    if (r->material->textureOffset == burnt) return;
    // A private copy: the material may still be shared with the template and with
    // every other cracker cloned from it, which must not char with this one.
    auto copy = std::make_shared<eng::Material>(*r->material);
    copy->textureOffset = burnt;
    r->material = copy;
}

void korsar::bang() {
    eng::World& w = eng::world();
    if (eng::AudioSource* a = audios.get()) {
        a->maxDistance = 300;
        if (eng::ClipPtr clip = drawClip(Expl, int(Expl.size()))) {
            a->clip = clip;
            a->play();
        } else {
            a->stop();  // no bang clips: a silent bang rather than the hiss going on
        }
    }
    playEffect(boomd2.get());
    angley = float(w.random().range(0, 360));
    layScorchMark(boom_sled, angley, boomSledSize);
    transform().translate({0, -1, 0});
    if (eng::ParticleSystem* p = smoke_part.get()) p->stop();
    smoke = true;
}
