#include "engine/assets/SoundSynth.h"

#include <future>
#include <map>
#include <mutex>

#include "engine/assets/SynthDsp.h"

namespace eng {
namespace {

struct Registry {
    std::mutex mutex;
    std::vector<SoundRecipe> recipes;
    // Made or being made: a clip is computed once, outside the lock, so several
    // threads can make different clips at once and a second caller waits for the first.
    std::map<std::string, std::shared_future<ClipPtr>, std::less<>> made;
};

Registry& registry() {
    static Registry r;
    return r;
}

const SoundRecipe* findRecipe(const Registry& r, std::string_view name) {
    for (const SoundRecipe& s : r.recipes)
        if (s.name == name) return &s;
    return nullptr;
}

ClipPtr make(const SoundRecipe& r) {
    auto clip = std::make_shared<AudioClip>();
    clip->name = r.name;
    clip->sampleRate = synth::kRate;
    clip->samples = r.make();
    synth::finish(clip->samples, r.peak, r.fadeIn, r.fadeOut);
    return clip;
}

}  // namespace

void registerSound(const SoundRecipe& recipe) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    if (!findRecipe(r, recipe.name)) r.recipes.push_back(recipe);
}

ClipPtr synthesizeSound(std::string_view name) {
    SoundRecipe recipe;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        const SoundRecipe* s = findRecipe(r, name);
        if (!s) return nullptr;
        recipe = *s;
    }
    return make(recipe);
}

std::vector<std::string> soundNames() {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    std::vector<std::string> names;
    for (const SoundRecipe& s : r.recipes) names.push_back(s.name);
    return names;
}

ClipPtr findSound(std::string_view name) {
    Registry& r = registry();
    std::unique_lock<std::mutex> lock(r.mutex);
    if (auto it = r.made.find(name); it != r.made.end()) {
        std::shared_future<ClipPtr> ready = it->second;
        lock.unlock();
        return ready.get();
    }
    const SoundRecipe* s = findRecipe(r, name);
    if (!s) return nullptr;
    const SoundRecipe recipe = *s;
    std::promise<ClipPtr> promise;
    r.made.emplace(std::string(name), promise.get_future().share());
    lock.unlock();
    ClipPtr clip = make(recipe);
    promise.set_value(clip);
    return clip;
}

}  // namespace eng
