/*
 * Decodes the digit-named PNG files of a folder and registers each as a sprite under its file
 * stem; a bad file costs a warning and the loop goes on.
 */
#include "app/IconSprites.h"

#include <stb/stb_image.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <vector>

#include "engine/runtime/Log.h"
#include "engine/runtime/Resources.h"

namespace fw {

int loadIconSprites(const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::directory_iterator it(folder, ec), end;
    if (ec) {
        eng::warning("catalogue icons: cannot read the folder " + folder + ": " + ec.message());
        return 0;
    }
    int n = 0;
    // Given an error code, increment does not throw; on failure the iterator becomes end and the
    // loop finishes.
    for (; it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        std::string stem = p.stem().string();
        // all_of is true for an empty range, hence the separate empty check.
        if (p.extension() != ".png" || stem.empty() || !std::all_of(stem.begin(), stem.end(), [](unsigned char c) { return std::isdigit(c); }))
            continue;
        int w = 0, h = 0, channels = 0;
        // The final 4 forces RGBA output, which the copy of w * h * 4 bytes relies on.
        unsigned char* px = stbi_load(p.string().c_str(), &w, &h, &channels, 4);
        if (!px) {
            eng::warning("catalogue icon " + p.string() + ": not a readable PNG (" + stbi_failure_reason() + ")");
            continue;
        }
        std::vector<uint8_t> rgba(px, px + size_t(w) * size_t(h) * 4);
        stbi_image_free(px);
        std::string err;
        if (eng::Resources::registerSprite(stem, w, h, std::move(rgba), {}, &err))
            ++n;
        else
            eng::warning("catalogue icon " + p.string() + ": " + err);
    }
    return n;
}

}  // namespace fw
