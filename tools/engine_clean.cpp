// engine_clean: fails when the engine layer knows the game. Every file under
// ROOT/src/engine may include only the engine and outside libraries, and may quote
// no name that is the game's: a sound or texture the game registers, a component
// type the game registers, or a firework template (ROOT/assets/templates/*.json).
// The names come from the game's own registration, so a new one is checked at once.
//   engine_clean ROOT
// Exit code 0 when clean, 1 with one line per finding ("file:line: ..."), 2 on a
// wrong command line or an unreadable tree.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "core/GameComponents.h"
#include "engine/assets/SoundSynth.h"
#include "engine/assets/TextureLibrary.h"
#include "engine/scene/ComponentRegistry.h"

namespace fs = std::filesystem;

namespace {

std::set<std::string> asSet(const std::vector<std::string>& v) { return {v.begin(), v.end()}; }

/// Names the game adds to the engine's registries: what is listed after the game
/// registers, less what the engine lists on its own.
std::set<std::string> gameNames(const fs::path& root) {
    eng::registerEngineComponents();
    std::set<std::string> engineOwn = asSet(eng::componentTypeNames());
    for (const std::string& t : eng::textureNames()) engineOwn.insert(t);
    for (const std::string& s : eng::soundNames()) engineOwn.insert(s);
    registerGameComponents();
    std::set<std::string> names;
    for (const auto& list : {eng::componentTypeNames(), eng::textureNames(), eng::soundNames()})
        for (const std::string& n : list)
            if (!engineOwn.count(n)) names.insert(n);
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(root / "assets" / "templates", ec))
        if (e.path().extension() == ".json") names.insert(e.path().stem().string());
    return names;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s ROOT\n", argv[0]);
        return 2;
    }
    const fs::path root = argv[1];
    const fs::path engine = root / "src" / "engine";
    if (!fs::is_directory(engine)) {
        std::fprintf(stderr, "engine_clean: no folder %s\n", engine.c_str());
        return 2;
    }
    const std::set<std::string> names = gameNames(root);
    // Everything under src/ that is not the engine is above it.
    static const std::regex include(R"(^\s*#\s*include\s*[<"](app|backend|camera|core|effects|host|input|publisher|ui)/)");
    static const std::regex quoted(R"re("([A-Za-z0-9_]+)")re");

    std::vector<fs::path> files;
    for (const auto& e : fs::recursive_directory_iterator(engine))
        if (e.is_regular_file() && (e.path().extension() == ".h" || e.path().extension() == ".cpp")) files.push_back(e.path());
    std::sort(files.begin(), files.end());

    int findings = 0;
    for (const fs::path& f : files) {
        std::ifstream in(f);
        int n = 0;
        for (std::string line; std::getline(in, line);) {
            ++n;
            const std::string where = fs::relative(f, root).string() + ":" + std::to_string(n) + ": ";
            if (std::regex_search(line, include)) {
                std::printf("%sincludes a game header: %s\n", where.c_str(), line.c_str());
                ++findings;
            }
            for (std::sregex_iterator it(line.begin(), line.end(), quoted), end; it != end; ++it)
                if (names.count((*it)[1])) {
                    std::printf("%snames the game's \"%s\"\n", where.c_str(), (*it)[1].str().c_str());
                    ++findings;
                }
        }
    }
    if (findings) {
        std::printf("engine_clean: %d finding(s) in %zu engine files; the engine must name nothing of the game\n", findings,
                    files.size());
        return 1;
    }
    std::printf("engine_clean: %zu engine files, %zu game names: clean\n", files.size(), names.size());
    return 0;
}
