// The settings file on arbitrary bytes: load never throws; what loads saves and loads
// back to the same values; a corrupt file is kept aside, never lost.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/runtime/StoredSettings.h"

namespace fs = std::filesystem;

static fs::path dir;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    dir = fs::temp_directory_path() / ("fw-fuzz-settings-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path path = dir / "settings.json";
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) fs::remove(e.path(), ec);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), std::streamsize(size));

    eng::StoredSettings s;
    auto r = s.load(path.string());
    using St = eng::StoredSettings::LoadStatus;
    if (r.status == St::Corrupt && !fs::exists(path.string() + ".corrupt")) std::abort();  // the bytes were lost
    if (r.status != St::Loaded) return 0;
    std::string err;
    if (!s.save(&err)) std::abort();
    eng::StoredSettings back;
    if (back.load(path.string()).status != St::Loaded || back.values() != s.values()) std::abort();
    return 0;
}
