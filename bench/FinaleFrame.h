// The finale's busiest frame, shared between the finale and the render benchmarks.
#pragma once
#include <vector>

#include "engine/render/Quality.h"
#include "engine/render/RenderFrame.h"

namespace bench {

/// The busiest frame (540 x 960) of the last runFinale at the preset's particle
/// densities, empty before one ran.
eng::RenderFrame& finalePeakFrame(eng::Quality q);
/// Steps the lit finale for `seconds` at the preset's densities; each output may be null.
void runFinale(eng::Quality q, int seconds, std::vector<double>* frameTimes, size_t* peakParticles,
               size_t* peakObjects);

}  // namespace bench
