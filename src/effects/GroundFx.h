// Small steps the ground explosives share: cloning an effect template into the world
// and playing it, drawing a clip from a template's list, and laying a scorch mark on
// the ground at the world origin. Main thread only, like every behaviour.
//
// An effect may carry flash lights (LightFlash next to a point Light). A flash starts by
// itself when its object is created, but the firecracker and the dynamite clone their
// explosions long before the bang, so a clone's flashes are held dark until it plays.
#pragma once
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/math/Quat.h"
#include "engine/math/Vec.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"

/// Clones the emitter's object at a world pose without a parent, flash lights dark until
/// playEffect; nullptr without a template.
eng::ParticleSystem* cloneEmitterAt(const eng::Ref<eng::ParticleSystem>& tmpl, const eng::Vec3& pos, const eng::Quat& rot);

/// Plays an effect clone: its emitters (with their children) and every flash light in it.
void playEffect(eng::ParticleSystem* fx);

/// A clip drawn with a random index in [0, min(limit, size)); nullptr (and no draw) for an empty list.
eng::ClipPtr drawClip(const std::vector<eng::ClipPtr>& clips, int limit);

/// Clones the scorch mark at (0, 0.001, 0), turned by Euler (90, 0, turnDegrees) so that a
/// quad facing -z lies flat facing up, scaled (size, size, 1); nullptr without a template.
eng::SceneObject* layScorchMark(const eng::Ref<eng::SceneObject>& tmpl, float turnDegrees, float size);

/// The audio source of the item's child with this index, or nullptr.
eng::AudioSource* childAudio(const eng::Transform& item, int index);
