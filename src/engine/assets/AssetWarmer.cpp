#include "engine/assets/AssetWarmer.h"

#include <algorithm>
#include <chrono>
#if defined(__linux__)
#include <sys/resource.h>
#include <unistd.h>
#endif

#include "engine/assets/SoundSynth.h"
#include "engine/assets/TextureLibrary.h"

namespace eng {

unsigned assetThreads() {
#ifdef __EMSCRIPTEN__
    return 0;
#else
    // Leave one core to the main thread; a software renderer wants the rest soon after.
    return std::clamp(std::thread::hardware_concurrency(), 2u, 8u) - 1;
#endif
}

namespace {

// Sounds yield to the main thread and the rasteriser's threads: the first frames need
// none of them, and on a busy machine seven synthesisers at full priority slow the
// context and the first frame they wait on. Textures keep the normal priority, since a
// frame that draws one waits for it. On Linux the nice value is the thread's own.
void yieldToTheFrame() {
#if defined(__linux__)
    setpriority(PRIO_PROCESS, id_t(gettid()), std::min(getpriority(PRIO_PROCESS, id_t(gettid())) + 10, 19));
#endif
}

}  // namespace

AssetWarmer::AssetWarmer(unsigned threads, bool textures, bool holdSounds) : soundsHeld_(holdSounds) {
    if (textures) textures_ = textureNames();
    beginBackgroundSounds();
    for (unsigned t = 0; t < threads; ++t)
        workers_.emplace_back([this] {
            while (!stop_ && nextTexture_ < textures_.size() && makeNext()) {
            }
            {
                std::unique_lock<std::mutex> lock(mutex_);
                released_.wait(lock, [this] { return !soundsHeld_ || stop_; });
            }
            yieldToTheFrame();
            while (!stop_ && makeNext()) {
            }
        });
}

void AssetWarmer::startSounds() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        soundsHeld_ = false;
    }
    released_.notify_all();
}

bool AssetWarmer::makeNext() {
    if (size_t i = nextTexture_.fetch_add(1); i < textures_.size()) {
        findTexture(textures_[i]);
        return true;
    }
    return !soundsHeld_ && warmNextSound();
}

bool AssetWarmer::makeSome(double seconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    do {
        if (!makeNext()) return false;
    } while (std::chrono::steady_clock::now() < until);
    return true;
}

void AssetWarmer::wait() {
    startSounds();
    for (std::thread& t : workers_)
        if (t.joinable()) t.join();
    if (workers_.empty())
        while (makeNext()) {
        }
}

AssetWarmer::~AssetWarmer() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    released_.notify_all();
    for (std::thread& t : workers_)
        if (t.joinable()) t.join();
    endBackgroundSounds();
}

}  // namespace eng
