// The engine's sound synthesiser: clips are computed from recipes, functions of fixed
// values and fixed seeds built from the blocks in SynthDsp.h, so a clip is the same on
// every run and every machine that rounds floats the same way. No recorded audio is used.
// The engine holds no recipes of its own: the game registers them by name at start-up,
// before a scene that names them loads.
//
// Clips are mono float at 44100 Hz. Every recipe's samples go through synth::finish with
// the recipe's peak and fades: no DC, short fades at both ends, the peak given.
//
// Each clip is made once and shared. soundHandle() is what scenes use: it returns at
// once, and while an AssetWarmer runs the clip may not be ready yet (AudioClip.h); the
// audio sources play it once it is. findSound() returns a ready clip, making it on the
// caller's thread if no one has started it. synthesizeSound() always computes afresh
// (tools and tests). Making one clip takes a few to a hundred milliseconds.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace eng {

/// How to make one named clip.
struct SoundRecipe {
    std::string name;
    std::vector<float> (*make)();  // raw samples at synth::kRate; levels are relative
    float peak;                    // level against the other clips, below 1
    float fadeIn, fadeOut;         // seconds
};

/// Adds a recipe. A name registered twice keeps its first recipe, so registering the
/// same set again is harmless. Safe to call from any thread.
void registerSound(const SoundRecipe& recipe);

/// Computes the named clip afresh; nullptr for a name no recipe has.
ClipPtr synthesizeSound(std::string_view name);

/// Every registered name, in the order of registration.
std::vector<std::string> soundNames();

/// The named clip, ready: computed on first use (or waited for, when another thread is
/// making it) and shared after; nullptr for an unknown name. Safe from any thread.
ClipPtr findSound(std::string_view name);

/// The named clip's shared handle, at once; nullptr for an unknown name. While a
/// background maker runs (begin/endBackgroundSounds) it may not be ready yet; without
/// one it is made here, so the handle is always filled by someone.
ClipPtr soundHandle(std::string_view name);

/// For background makers: makes the next clip no one has started, those already handed
/// out first; false when every registered clip is made or being made.
bool warmNextSound();
/// A background maker starts: from now soundHandle() may leave clips to it.
void beginBackgroundSounds();
/// It stops: clips it left unmade that someone holds are made here, on the caller.
void endBackgroundSounds();

}  // namespace eng
