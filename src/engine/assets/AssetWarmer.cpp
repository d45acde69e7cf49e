#include "engine/assets/AssetWarmer.h"

#include <algorithm>

#include "engine/assets/SoundSynth.h"
#include "engine/assets/TextureLibrary.h"

namespace eng {

AssetWarmer::AssetWarmer(unsigned threads, bool textures) : sounds_(soundNames()) {
    if (textures) textures_ = textureNames();
    const size_t total = sounds_.size() + textures_.size();
    threads = std::clamp<unsigned>(threads, 1, unsigned(std::max<size_t>(total, 1)));
    for (unsigned t = 0; t < threads; ++t)
        workers_.emplace_back([this, total] {
            for (size_t i; (i = next_.fetch_add(1)) < total;) {
                if (i < sounds_.size()) findSound(sounds_[i]);
                else findTexture(textures_[i - sounds_.size()]);
            }
        });
}

void AssetWarmer::wait() {
    for (std::thread& t : workers_)
        if (t.joinable()) t.join();
}

AssetWarmer::~AssetWarmer() { wait(); }

}  // namespace eng
