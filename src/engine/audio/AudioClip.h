// A sound clip: mono float samples in [-1, 1]. Clips are made by the engine's own
// synthesiser (engine/assets/SoundSynth) and shared by name.
//
// A clip is a handle that may not be ready yet: the synthesiser hands it out at once
// and fills it on a worker, so a scene loads without waiting for its sounds. Until
// ready() is true its samples belong to whoever is filling them: read neither samples
// nor length() before. A clip made in one go (tests, tools) is ready from the start.
#pragma once
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace eng {

struct AudioClip {
    std::string name;
    int sampleRate = 44100;
    std::vector<float> samples;

    AudioClip() = default;
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    /// A clip of that name whose samples are still to come (see markReady).
    static std::shared_ptr<AudioClip> pending(std::string name) {
        auto c = std::make_shared<AudioClip>();
        c->name = std::move(name);
        c->ready_.store(false, std::memory_order_relaxed);
        return c;
    }
    /// Length in seconds.
    double length() const { return sampleRate > 0 ? double(samples.size()) / sampleRate : 0.0; }
    bool ready() const { return ready_.load(std::memory_order_acquire); }
    /// Blocks until the clip is ready.
    void wait() const {
        if (ready()) return;
        std::unique_lock<std::mutex> lock(readyMutex());
        readyChanged().wait(lock, [this] { return ready(); });
    }
    /// Called once by whoever filled a pending clip, after its last write to it.
    void markReady() {
        {
            std::lock_guard<std::mutex> lock(readyMutex());
            ready_.store(true, std::memory_order_release);
        }
        readyChanged().notify_all();
    }

private:
    // One pair for every clip: waits are rare (start-up only) and short.
    static std::mutex& readyMutex() {
        static std::mutex m;
        return m;
    }
    static std::condition_variable& readyChanged() {
        static std::condition_variable c;
        return c;
    }
    std::atomic<bool> ready_{true};
};

using ClipPtr = std::shared_ptr<const AudioClip>;

}  // namespace eng
