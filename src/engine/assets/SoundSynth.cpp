#include "engine/assets/SoundSynth.h"

#include <map>
#include <mutex>
#include <optional>

#include "engine/assets/SynthDsp.h"

namespace eng {
namespace {

enum class State { Queued, Making, Done };

struct Entry {
    std::shared_ptr<AudioClip> clip;  // handed out from the first request, filled once
    State state = State::Queued;
};

struct Registry {
    std::mutex mutex;
    std::vector<SoundRecipe> recipes;
    // A clip is computed once, outside the lock, so several threads can make different
    // clips at once; a second caller shares the handle and waits on it if it must.
    std::map<std::string, Entry, std::less<>> made;
    int background = 0;  // makers that will reach every queued clip (asset warmers)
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

void fill(AudioClip& clip, const SoundRecipe& r) {
    clip.sampleRate = synth::kRate;
    clip.samples = r.make();
    synth::finish(clip.samples, r.peak, r.fadeIn, r.fadeOut);
}

enum class Want { Wait, Handle, Warm };

// The entry of `name` (made on the first request), with what the caller needs: a ready
// clip (Wait), any handle (Handle: made here only when no background maker will reach
// it), or just that it gets made (Warm: returns at once when someone else is on it).
ClipPtr request(std::string_view name, Want want) {
    Registry& r = registry();
    std::unique_lock<std::mutex> lock(r.mutex);
    auto it = r.made.find(name);
    if (it == r.made.end()) {
        if (!findRecipe(r, name)) return nullptr;
        it = r.made.emplace(std::string(name), Entry{AudioClip::pending(std::string(name)), State::Queued}).first;
    }
    Entry& e = it->second;  // map nodes stay put
    std::shared_ptr<AudioClip> clip = e.clip;
    if (e.state == State::Making) {
        lock.unlock();
        if (want == Want::Wait) clip->wait();
        return clip;
    }
    if (e.state == State::Done || (want == Want::Handle && r.background > 0)) return clip;
    e.state = State::Making;
    const SoundRecipe recipe = *findRecipe(r, name);
    lock.unlock();
    fill(*clip, recipe);
    lock.lock();
    e.state = State::Done;
    lock.unlock();
    clip->markReady();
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
    auto clip = std::make_shared<AudioClip>();
    clip->name = recipe.name;
    fill(*clip, recipe);
    return clip;
}

std::vector<std::string> soundNames() {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    std::vector<std::string> names;
    for (const SoundRecipe& s : r.recipes) names.push_back(s.name);
    return names;
}

ClipPtr findSound(std::string_view name) { return request(name, Want::Wait); }

ClipPtr soundHandle(std::string_view name) { return request(name, Want::Handle); }

bool warmNextSound() {
    std::optional<std::string> next;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        // Clips someone already holds a handle to come first, then the rest in order.
        for (const auto& [name, e] : r.made)
            if (e.state == State::Queued) {
                next = name;
                break;
            }
        if (!next)
            for (const SoundRecipe& s : r.recipes)
                if (!r.made.count(s.name)) {
                    next = s.name;
                    break;
                }
    }
    if (!next) return false;
    request(*next, Want::Warm);
    return true;
}

void beginBackgroundSounds() {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    ++r.background;
}

void endBackgroundSounds() {
    Registry& r = registry();
    std::vector<std::string> orphans;
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        if (--r.background > 0) return;
        // Handles given out on the promise of a maker that has stopped: nobody else
        // would fill them.
        for (auto& [name, e] : r.made)
            if (e.state == State::Queued && e.clip.use_count() > 1) orphans.push_back(name);
    }
    for (const std::string& n : orphans) request(n, Want::Warm);
}

}  // namespace eng
