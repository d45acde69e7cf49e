// What an audio output plays for one frame: the voices the engine's audio sources
// hold, with their settings and where their playhead is. Outputs read only this.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/math/Quat.h"
#include "engine/math/Vec.h"

namespace eng {

struct Voice {
    uint64_t id = 0;         // stable while the same playback lasts; a new play gets a new id
    ClipPtr clip;
    float volume = 1;        // linear gain
    float pitch = 1;         // playback rate
    float spatialBlend = 0;  // 0 = flat 2D, 1 = fully positioned in 3D
    float minDistance = 1;   // full volume up to here
    float maxDistance = 500; // no further attenuation beyond here
    float highGain = 1;      // share of the highs kept (air, a reflector's damping); 1 = all
    bool loop = false;
    Vec3 position;
    double playhead = 0;     // seconds into the clip, as the engine counts it
};

// `volume` already holds the source's volume, its per-play variation and its mixer
// group's volume; the distance roll-off is the output's (engine/audio/AudioSpace.h).

struct AudioFrame {
    Vec3 listenerPosition;
    Quat listenerRotation;
    bool paused = false;     // global pause: every voice holds its place
    float masterVolume = 1;  // 0 while muted
    std::vector<Voice> voices;
};

}  // namespace eng
