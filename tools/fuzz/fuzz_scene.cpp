// The scene and template loader on arbitrary bytes: the first byte picks a scene (even,
// "0") or a template (odd, "1"); anything else than a LoadError escaping is a finding.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/assets/SceneLoader.h"
#include "engine/runtime/Log.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/World.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    eng::resetLogSinks(false);
    eng::registerEngineComponents();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    eng::World w;
    try {
        if (data[0] & 1) {
            eng::loadTemplateText(w, text, "Fuzz");
        } else {
            // "base" and "templates" point into a folder that does not exist.
            eng::loadSceneText(w, text, "fuzz.json", "/nonexistent-fuzz-dir");
            for (int i = 0; i < 3; ++i) w.step(1.0 / 60);
        }
    } catch (const eng::LoadError&) {
    }
    return 0;
}
