/*
 * Tallies frames and their seconds for the output that plays nothing.
 */
#include "backend/al/AudioOutput.h"

namespace backend {

AudioOutput::~AudioOutput() = default;

void NullAudioOutput::submit(const eng::AudioFrame&, double dt) {
    ++frames_;
    seconds_ += dt;
}

}  // namespace backend
