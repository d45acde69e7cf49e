// The script reader on arbitrary bytes: it may refuse them, never crash or hang.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "app/Script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    try {
        auto actions = fw::parseScript(in, "fuzz.jsonl");
        fw::checkScriptEnd(actions, 600, "fuzz.jsonl");
    } catch (const fw::ScriptError&) {
    }
    return 0;
}
