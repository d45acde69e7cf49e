// Native messages on arbitrary input, one "object<TAB>method<TAB>arg" a line, posted and
// delivered in a frame: no crash, and a waiting callback runs only for the answer
// "VideoCallBack" to "ADManager" that names its position; nothing else runs anything.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <sstream>

#include "PublisherFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    fuzz::AdWorld ads;
    std::set<std::string> answered;
    int lines = 0;
    for (std::string line; std::getline(in, line) && lines < 64; ++lines) {
        std::string object = line.substr(0, line.find('\t'));
        std::string rest = line.size() > object.size() ? line.substr(object.size() + 1) : "";
        std::string method = rest.substr(0, rest.find('\t'));
        std::string arg = rest.size() > method.size() ? rest.substr(method.size() + 1) : "";
        ads.w->nativeMessages().post(object, method, arg);
        if (object == "ADManager" && method == "VideoCallBack") answered.insert(fuzz::positionOf(arg));
    }
    ads.w->step(1.0 / 60);
    for (auto& [p, n] : ads.heard)
        if (n > 1 || !answered.count(p)) std::abort();
    return 0;
}
