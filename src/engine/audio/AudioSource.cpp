#include "engine/audio/AudioSource.h"

#include <algorithm>

#include "engine/audio/AudioSystem.h"
#include "engine/render/RenderComponents.h"
#include "engine/scene/World.h"

namespace eng {

void AudioSource::play() {
    playing_ = clip != nullptr;
    playhead_ = 0;
    voiceId_ = object().world().audio().newVoiceId();
}

void AudioSource::stop() {
    playing_ = false;
    playhead_ = 0;
}

void AudioSource::onEnable() {
    if (playOnAwake && !playing_) play();
}

void AudioSource::onDisable() { stop(); }

void AudioSystem::playOneShot(const ClipPtr& clip, const Vec3& position, float volume, float spatialBlend,
                              float minDistance, float maxDistance) {
    if (!clip) return;
    Voice v;
    v.id = newVoiceId();
    v.clip = clip;
    v.volume = volume;
    v.spatialBlend = spatialBlend;
    v.minDistance = minDistance;
    v.maxDistance = maxDistance;
    v.position = position;
    oneShots_.push_back(std::move(v));
}

void AudioSystem::advance(World& w, float dt) {
    if (paused_) return;
    for (Voice& v : oneShots_) v.playhead += double(dt);
    std::erase_if(oneShots_, [](const Voice& v) { return v.playhead >= v.clip->length(); });
    for (Component* c : w.componentsOfType(AudioSource::kTypeName)) {
        auto* s = static_cast<AudioSource*>(c);
        if (!s->playing_ || !s->clip) continue;
        s->playhead_ += double(dt) * std::max(0.01f, s->pitch);
        double len = s->clip->length();
        if (s->playhead_ >= len) {
            if (s->loop && len > 0)
                s->playhead_ -= len * double(int64_t(s->playhead_ / len));
            else
                s->stop();
        }
    }
}

AudioFrame AudioSystem::gather(World& w) const {
    AudioFrame f;
    f.paused = paused_;
    f.masterVolume = master_;
    Transform* lt = nullptr;
    if (auto* l = w.findObjectOfType<AudioListener>())
        lt = &l->transform();
    else if (Camera* cam = Camera::main())
        lt = &cam->transform();
    if (lt) {
        f.listenerPosition = lt->position();
        f.listenerRotation = lt->rotation();
    }
    f.voices = oneShots_;
    for (AudioSource* s : w.findObjectsOfType<AudioSource>()) {
        if (!s->playing_ || !s->clip || !s->enabled()) continue;
        Voice v;
        v.id = s->voiceId_;
        v.clip = s->clip;
        v.volume = s->mute ? 0 : s->volume;
        v.pitch = s->pitch;
        v.spatialBlend = s->spatialBlend;
        v.minDistance = s->minDistance;
        v.maxDistance = s->maxDistance;
        v.loop = s->loop;
        v.position = s->transform().position();
        v.playhead = s->playhead_;
        f.voices.push_back(std::move(v));
    }
    return f;
}

}  // namespace eng
