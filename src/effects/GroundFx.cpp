// Shared steps of the ground explosives (see GroundFx.h).
#include "effects/GroundFx.h"

#include <algorithm>

#include "engine/audio/AudioSource.h"
#include "engine/render/LightFlash.h"
#include "engine/scene/World.h"

eng::ParticleSystem* cloneEmitterAt(const eng::Ref<eng::ParticleSystem>& tmpl, const eng::Vec3& pos, const eng::Quat& rot) {
    eng::ParticleSystem* t = tmpl.get();
    if (!t) return nullptr;
    // The flashes are switched off right after the clone is made, before any later step can let
    // them shine; the template itself is only read.
    eng::SceneObject* o = eng::world().instantiate(t->object(), pos, rot);
    if (!o) return nullptr;
    for (eng::LightFlash* f : o->getComponentsInChildren<eng::LightFlash>(true)) f->setEnabled(false);
    return o->getComponent<eng::ParticleSystem>();
}

// Counterpart of cloneEmitterAt: the flashes it disabled are started one by one here, so a clone
// started through its emitter alone would go without its light.
void playEffect(eng::ParticleSystem* fx) {
    if (!fx) return;
    fx->play();
    for (eng::LightFlash* f : fx->object().getComponentsInChildren<eng::LightFlash>(true)) f->play();
}

eng::ClipPtr drawClip(const std::vector<eng::ClipPtr>& clips, int limit) {
    // An empty list would index past its end; the caller then plays nothing.
    if (clips.empty()) return nullptr;
    // The upper bound is exclusive: a limit of 3 gives indices 0 to 2 from five clips, but only 0
    // and 1 from two.
    int n = std::min(limit, int(clips.size()));
    return clips[size_t(eng::world().random().range(0, n))];
}

eng::SceneObject* layScorchMark(const eng::Ref<eng::SceneObject>& tmpl, float turnDegrees, float size) {
    eng::SceneObject* t = tmpl.get();
    if (!t) return nullptr;
    // The small lift keeps the mark from flickering against a ground surface at y = 0.
    eng::SceneObject* o = eng::world().instantiate(*t, {0, 0.001f, 0}, eng::Quat::euler(90, 0, turnDegrees));
    if (o) o->transform().setLocalScale({size, size, 1});
    return o;
}

eng::AudioSource* childAudio(const eng::Transform& item, int index) {
    eng::Transform* c = item.getChild(index);
    return c ? c->object().getComponent<eng::AudioSource>() : nullptr;
}
