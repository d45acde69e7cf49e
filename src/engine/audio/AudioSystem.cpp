#include "engine/audio/AudioSystem.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "engine/assets/SoundSynth.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSpace.h"
#include "engine/math/Mathf.h"
#include "engine/render/RenderComponents.h"
#include "engine/scene/World.h"

namespace eng {

namespace {

Transform* listenerTransform(World& w) {
    if (auto* l = w.findObjectOfType<AudioListener>()) return &l->transform();
    if (Camera* cam = Camera::main()) return &cam->transform();
    return nullptr;
}

/// Counts a delay down; a sound arrives on the frame boundary nearest its exact time,
/// at its first sample, so no attack is cut.
bool waitArrival(double& delay, double dt) {
    if (delay <= 0) return false;
    delay -= dt;
    if (delay < 0.5 * dt) delay = 0;
    return true;
}

}  // namespace

Vec3 AudioSystem::listenerPosition() const {
    Transform* t = listenerTransform(world_);
    return t ? t->position() : Vec3{};
}

double AudioSystem::arrivalDelay(const Vec3& position, float spatialBlend) const {
    if (!(spatialBlend > 0)) return 0;
    double d = distance(position, listenerPosition());
    return std::isfinite(d) ? d / kSpeedOfSound : 0;
}

void AudioSystem::addEchoes(const Voice& v, const std::string& group) {
    if (!(v.spatialBlend > 0) || !v.clip) return;
    const Vec3 l = listenerPosition();
    for (AudioReflector* r : world_.findObjectsOfType<AudioReflector>()) {
        const Transform& t = r->transform();
        const Vec3 p = t.position(), n = t.forward();
        const float ds = dot(v.position - p, n), dl = dot(l - p, n);
        if (!(ds > 0) || !(dl > 0)) continue;  // a surface reflects only what is in front of it
        // the image source behind the surface; the echo's path crosses the surface at `hit`
        const Vec3 image = v.position - n * (2.0f * ds);
        const Vec3 hit = l + (image - l) * (dl / (dl + ds));
        const Vec3 rel = hit - p;
        if (std::fabs(dot(rel, t.right())) > 0.5f * r->size.x || std::fabs(dot(rel, t.up())) > 0.5f * r->size.y)
            continue;
        // The echo comes wholly from the surface's side. A wide surface spreads what it
        // returns less than a point would: its level falls with the square root of the
        // path's growth, whatever the source's own distances and blend.
        const float direct = std::max(1.0f, distance(v.position, l)), path = std::max(direct, distance(image, l));
        const float heard = distanceGain(v.volume, direct, v.spatialBlend, v.minDistance, v.maxDistance);
        OneShot e;
        e.v = v;
        e.v.id = newVoiceId();
        e.v.position = image;
        e.v.spatialBlend = 1;
        e.v.minDistance = e.v.maxDistance = path;  // its level is set here, once
        e.v.volume = std::max(0.0f, r->gain) * heard * std::sqrt(direct / path);
        e.v.highGain = v.highGain * clamp01(r->highGain);
        e.v.loop = false;
        e.v.playhead = 0;
        e.group = group;
        e.delay = distance(image, l) / kSpeedOfSound;
        e.waiting = !v.clip->ready();
        oneShots_.push_back(std::move(e));
    }
}

void AudioSystem::playOneShot(const ClipPtr& clip, const Vec3& position, float volume, float spatialBlend,
                              float minDistance, float maxDistance) {
    if (!clip) return;
    OneShot o;
    o.v.id = newVoiceId();
    o.v.clip = clip;
    o.v.volume = volume;
    o.v.spatialBlend = spatialBlend;
    o.v.minDistance = minDistance;
    o.v.maxDistance = maxDistance;
    o.v.position = position;
    o.delay = arrivalDelay(position, spatialBlend);
    o.waiting = !clip->ready();
    addEchoes(o.v, {});
    oneShots_.push_back(std::move(o));
}

namespace {

// Waits for a clip, making it here if no one has started it (a synthesised clip; any
// other is being filled by whoever made the handle).
void awaitClip(const AudioClip& c) {
    if (c.ready()) return;
    findSound(c.name);
    c.wait();
}

}  // namespace

bool AudioSystem::settle(AudioSource& s) {
    if (!s.waiting_) return true;
    if (waitForClips_) awaitClip(*s.clip);
    if (!s.clip->ready()) return false;
    s.waiting_ = false;
    if (s.startAt_ >= 0) {
        const double len = s.clip->length();
        s.playhead_ = len > 0 ? std::fmod(double(s.startAt_) * len, len) : 0.0;
        s.startAt_ = -1;
    }
    return true;
}

bool AudioSystem::settle(OneShot& o) {
    if (!o.waiting) return true;
    if (waitForClips_) awaitClip(*o.v.clip);
    o.waiting = !o.v.clip->ready();
    return !o.waiting;
}

void AudioSystem::advance(World& w, float dt) {
    if (paused_) return;
    // A clip found ready here is listed from its start by the next gather, so no part of
    // it passes unheard whenever the worker finishes it.
    for (OneShot& o : oneShots_) {
        if (o.waiting && (!settle(o) || !waitForClips_)) continue;
        if (!waitArrival(o.delay, dt)) o.v.playhead += double(dt) * std::max(0.01f, o.v.pitch);
    }
    std::erase_if(oneShots_, [](const OneShot& o) {
        return !o.waiting && o.delay <= 0 && o.v.playhead >= o.v.clip->length();
    });
    playing_.walk([&](Component& c) {
        auto* s = static_cast<AudioSource*>(&c);
        if (!s->playing_) {
            s->playingSlot_.leave();
            return;
        }
        if (!s->clip || !w.resolve(s->object().id())) return;
        if (s->waiting_) {
            const bool waits = waitForClips_;
            if (!settle(*s) || !waits) return;
        }
        if (waitArrival(s->delay_, dt)) return;
        s->playhead_ += double(dt) * std::max(0.01f, s->pitch * s->playPitch_);
        double len = s->clip->length();
        if (s->playhead_ >= len) {
            if (s->loop && len > 0)
                s->playhead_ -= len * double(int64_t(s->playhead_ / len));
            else
                s->stop();
        }
    });
}

AudioFrame AudioSystem::gather(World& w) {
    AudioFrame f;
    f.paused = paused_;
    f.masterVolume = muted_ ? 0.0f : master_;
    if (Transform* lt = listenerTransform(w)) {
        f.listenerPosition = lt->position();
        f.listenerRotation = lt->rotation();
    }
    std::map<std::string, float, std::less<>> groups;
    for (AudioMixerGroup* g : w.findObjectsOfType<AudioMixerGroup>()) groups[g->group] = std::max(0.0f, g->volume);
    auto groupVolume = [&](const std::string& name) {
        auto it = groups.find(name);
        return it == groups.end() ? 1.0f : it->second;
    };
    auto hear = [&](Voice& v, const std::string& group) {
        v.volume *= groupVolume(group);
        v.highGain *= airHighGain(distance(v.position, f.listenerPosition), v.spatialBlend);
    };

    // candidates: one-shots that have arrived (index into oneShots_), then sources
    std::vector<Voice> voices;
    std::vector<size_t> shotOf;  // one-shot index of each voice, or npos for a source
    constexpr size_t kSource = size_t(-1);
    for (size_t i = 0; i < oneShots_.size(); ++i) {
        if (oneShots_[i].waiting && !(waitForClips_ && settle(oneShots_[i]))) continue;
        if (oneShots_[i].delay > 0) continue;
        Voice v = oneShots_[i].v;
        hear(v, oneShots_[i].group);
        voices.push_back(std::move(v));
        shotOf.push_back(i);
    }
    std::set<uint64_t> live;
    std::vector<AudioSource*> sources;
    playing_.walk([&](Component& c) {
        auto* s = static_cast<AudioSource*>(&c);
        if (w.resolve(s->object().id()) && s->object().activeInHierarchy()) sources.push_back(s);
    });
    for (AudioSource* s : sources) {
        if (!s->playing_ || !s->clip || !s->enabled()) continue;
        if (s->waiting_ && !(waitForClips_ && settle(*s))) continue;
        live.insert(s->voiceId_);
        if (s->delay_ > 0 || evicted_.count(s->voiceId_)) continue;
        Voice v;
        v.id = s->voiceId_;
        v.clip = s->clip;
        v.volume = s->mute ? 0 : s->volume * s->playGain_;
        v.pitch = s->pitch * s->playPitch_;
        v.spatialBlend = s->spatialBlend;
        v.minDistance = s->minDistance;
        v.maxDistance = s->maxDistance;
        v.loop = s->loop;
        v.position = s->transform().position();
        v.playhead = s->playhead_;
        hear(v, s->group);
        voices.push_back(std::move(v));
        shotOf.push_back(kSource);
    }
    std::erase_if(evicted_, [&](uint64_t id) { return !live.count(id); });

    if (voices.size() > limit_) {
        std::vector<float> level(voices.size());
        for (size_t i = 0; i < voices.size(); ++i) {
            const Voice& v = voices[i];
            level[i] = distanceGain(v.volume, distance(v.position, f.listenerPosition), v.spatialBlend, v.minDistance,
                                    v.maxDistance);
        }
        std::vector<size_t> order(voices.size());
        std::iota(order.begin(), order.end(), size_t(0));
        // loudest first; among equals the newest, so the oldest gives way
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            if (level[a] != level[b]) return level[a] > level[b];
            return voices[a].id > voices[b].id;
        });
        std::vector<bool> keep(voices.size(), false);
        for (size_t k = 0; k < limit_; ++k) keep[order[k]] = true;
        std::vector<size_t> dropShots;
        std::vector<Voice> kept;
        for (size_t i = 0; i < voices.size(); ++i) {
            if (keep[i]) {
                kept.push_back(std::move(voices[i]));
                continue;
            }
            ++evictedTotal_;
            if (shotOf[i] == kSource)
                evicted_.insert(voices[i].id);
            else
                dropShots.push_back(shotOf[i]);
        }
        for (auto it = dropShots.rbegin(); it != dropShots.rend(); ++it) oneShots_.erase(oneShots_.begin() + long(*it));
        voices = std::move(kept);
    }
    f.voices = std::move(voices);
    return f;
}

}  // namespace eng
