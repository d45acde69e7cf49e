// A sparkler. No fuse: from the tap it burns for a fixed time, its burn clock
// `offset` running from its template value to 0.74 at 0.02 per second. Meanwhile the
// spark emitter creeps down its own axis, the stick's burning material scrolls with
// the clock, and the fizz fades out over the last stretch. It cannot be lit twice.
//
// The engine's renderers hold one material each, so the sparkler's burning material
// is the material of the renderer in `stick` (the item root's own when unset).
#pragma once
#include "engine/particles/ParticleSystem.h"
#include "engine/render/RenderComponents.h"
#include "engine/scene/Component.h"
#include "engine/scene/FieldVisitor.h"

class BENGAL : public eng::Behaviour {
    ENG_COMPONENT(BENGAL, "BENGAL")
public:
    float anglex = 0, anglez = 0;
    float offset = 0.245f;
    eng::Ref<eng::ParticleSystem> fire;
    bool stop = false;
    eng::Ref<eng::MeshRenderer> stick;

    template <class V>
    void fields(V& v) {
        v.state("anglex", anglex);
        v.state("anglez", anglez);
        v("offset", offset);
        v("fire", fire);
        v.state("stop", stop);
        v("stick", stick);
    }

    /// Tilts the sparkler a little about x and z.
    void start() override;
    /// Burns while lit and `offset` is below 0.74, then goes out for good.
    void update() override;

private:
    eng::MeshRenderer* burningRenderer() const;
};
