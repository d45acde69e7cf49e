// Writing sound to WAV files: 16-bit PCM, little-endian, whatever the host's byte order.
// Used by the sound tools and the offline mix to let a person (or sox) hear and measure
// what the engine makes. Samples outside [-1, 1] are clipped.
#pragma once
#include <cstddef>
#include <string>

namespace eng {

/// Writes `frames` frames of `channels` interleaved float samples at `rate` Hz to `path`
/// as 16-bit PCM; false, with a reason in `error` (if given), when it cannot.
bool writeWav(const std::string& path, const float* samples, size_t frames, int channels, int rate,
              std::string* error);

}  // namespace eng
