// The engine's sound synthesiser: every clip the game plays is computed here, from
// noise, oscillators and filters, with fixed seeds, so a clip is the same on every run
// and every machine that rounds floats the same way. No recorded audio is used.
//
// Clips are mono float at 44100 Hz, peak below 0.99, no DC, with short fades at both
// ends. Names: "whistle1".."whistle3" (rocket launch), "bang1", "bang2" (shell bursts),
// "crackle" (crackling burst), "fuse_hiss" and "sparkler_fizz" (loopable, with a brief
// sputter gap at the seam), "tube_shot" (battery tube firing), "report" (second report
// of a shell), "firecracker", "dynamite", "spinner_whistle", "smoke_hiss", "confetti_pop".
//
// Use findSound() in the game: it makes each clip once and shares it. synthesizeSound()
// always computes afresh (tools and tests). Making one clip takes a few milliseconds.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace eng {

/// Computes the named clip afresh; nullptr for a name the synthesiser does not know.
ClipPtr synthesizeSound(std::string_view name);

/// Every name synthesizeSound() knows, in a fixed order.
std::vector<std::string> soundNames();

/// The named clip, computed on first use and shared after; nullptr for an unknown name.
/// Safe to call from any thread.
ClipPtr findSound(std::string_view name);

}  // namespace eng
