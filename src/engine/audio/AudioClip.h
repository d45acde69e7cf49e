// A sound clip: mono float samples in [-1, 1]. Clips are made by the engine's own
// synthesiser (engine/assets/SoundSynth) and shared by name.
#pragma once
#include <memory>
#include <string>
#include <vector>

namespace eng {

struct AudioClip {
    std::string name;
    int sampleRate = 44100;
    std::vector<float> samples;
    /// Length in seconds.
    double length() const { return sampleRate > 0 ? double(samples.size()) / sampleRate : 0.0; }
};

using ClipPtr = std::shared_ptr<const AudioClip>;

}  // namespace eng
