// The "VideoCallBack" parser on arbitrary text: no crash, and only the callback of the
// position the text names may run, at most once.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "PublisherFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    fuzz::AdWorld ads;
    Kf::ADManager::Instance()->VideoCallBack(text);
    for (auto& [p, n] : ads.heard)
        if (n > 1 || p != fuzz::positionOf(text)) std::abort();
    return 0;
}
