#include "engine/assets/AssetWarmer.h"

#include <algorithm>
#include <chrono>

#include "engine/assets/SoundSynth.h"
#include "engine/assets/TextureLibrary.h"

namespace eng {

AssetWarmer::AssetWarmer(unsigned threads, bool textures) : sounds_(soundNames()) {
    if (textures) textures_ = textureNames();
    const size_t total = sounds_.size() + textures_.size();
    threads = std::min<unsigned>(threads, unsigned(std::max<size_t>(total, 1)));
    for (unsigned t = 0; t < threads; ++t)
        workers_.emplace_back([this] {
            while (makeNext()) {
            }
        });
}

bool AssetWarmer::makeNext() {
    const size_t total = sounds_.size() + textures_.size();
    size_t i = next_.fetch_add(1);
    if (i >= total) return false;
    if (i < sounds_.size()) findSound(sounds_[i]);
    else findTexture(textures_[i - sounds_.size()]);
    return true;
}

bool AssetWarmer::makeSome(double seconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    do {
        if (!makeNext()) return false;
    } while (std::chrono::steady_clock::now() < until);
    return next_.load() < sounds_.size() + textures_.size();
}

void AssetWarmer::wait() {
    for (std::thread& t : workers_)
        if (t.joinable()) t.join();
    if (workers_.empty())
        while (makeNext()) {
        }
}

AssetWarmer::~AssetWarmer() {
    for (std::thread& t : workers_)
        if (t.joinable()) t.join();
}

}  // namespace eng
