// ui_sprites_to_png: writes every sprite the UI draws for itself to FOLDER/<name>.png,
// so a person can look at them:  ui_sprites_to_png out/
// Exit code 0 when every sprite was written, 1 on a write error, 2 on a wrong command line.
#include <cstdio>
#include <filesystem>
#include <string>

#include "backend/gl/Png.h"
#include "ui/UiSprites.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "ui_sprites_to_png: cannot make %s: %s\n", dir.c_str(), ec.message().c_str());
        return 1;
    }
    int failures = 0;
    for (const ui_sprites::UiSprite& s : ui_sprites::makeUiSprites()) {
        std::string path = (dir / (s.name + ".png")).string(), err;
        if (!backend::writePng(path, s.width, s.height, s.rgba, &err)) {
            std::fprintf(stderr, "ui_sprites_to_png: %s: %s\n", path.c_str(), err.c_str());
            ++failures;
            continue;
        }
        std::printf("%s  %d x %d\n", path.c_str(), s.width, s.height);
    }
    return failures ? 1 : 0;
}
