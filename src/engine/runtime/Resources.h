// Resources by name: sprites and templates the game looks up or clones at run time.
//
// Sprites are RGBA8 images registered by name while the program runs (the game
// makes its own, or loads images it ships); a sprite may carry 9-slice borders in
// pixels for sliced drawing. Templates are the world's templates (the loaded
// template files and any registered with World::registerTemplate). Fonts are names
// mapped to font files on the system; the built-in "Arial.ttf" is a font with
// Chinese and Latin glyphs, with a Latin fallback.
//
// A resource name is a plain name: it may not hold '/', '\\' or "..", so that names
// from scene files never reach files outside the places the engine looks.
// Everything here is for the main thread; the registry is process-wide.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/FieldVisitor.h"

namespace eng {

class World;
class SceneObject;

/// 9-slice borders in pixels, measured inwards from each edge.
struct SpriteBorder {
    float left = 0, bottom = 0, right = 0, top = 0;
    bool any() const { return left > 0 || bottom > 0 || right > 0 || top > 0; }
};

struct Sprite {
    std::string name;
    int width = 0, height = 0;
    SpriteBorder border;
    std::vector<uint8_t> rgba;  // rows top to bottom
    uint64_t serial = 0;        // changes when a sprite of this name is registered again
};

class Resources {
public:
    /// Registers (or replaces) the RGBA8 image `rgba` (w x h, rows top to bottom) as sprite `name`;
    /// false with `error` for a bad name, size or border.
    static bool registerSprite(const std::string& name, int w, int h, std::vector<uint8_t> rgba,
                               SpriteBorder border = {}, std::string* error = nullptr);
    /// The sprite of that name, or nullptr.
    static const Sprite* sprite(std::string_view name);
    /// Names of all registered sprites, sorted.
    static std::vector<std::string> spriteNames();

    /// Maps a font name to font files tried in order (the first that opens is the face, the rest fall back).
    static void registerFont(const std::string& name, std::vector<std::string> files);
    /// The files of a font name, or nullptr when the name is unknown.
    static const std::vector<std::string>* fontFiles(std::string_view name);

    /// The template of that name in `w`, or nullptr.
    static SceneObject* loadTemplate(World& w, std::string_view name);
    /// A clone of the template `name` (under `parent`, keeping its local pose), or nullptr if none.
    static SceneObject* instantiate(World& w, std::string_view name, SceneObject* parent = nullptr);

    /// Why `name` cannot name a resource of `kind` in `w` now; "" when it can. An empty name is
    /// accepted for sprites (no sprite) and refused otherwise.
    static std::string checkName(World& w, ResourceKind kind, std::string_view name);
    /// Whether `name` is plain: not empty, no '/', '\\' or "..".
    static bool isPlainName(std::string_view name);
};

}  // namespace eng
