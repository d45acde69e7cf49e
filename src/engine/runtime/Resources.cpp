/*
 * Keeps one process-wide table of sprites and font file lists, and answers lookups by name from
 * it. Registration checks its input first and then stores it; lookups hand out pointers into the
 * table. Templates are not stored here: those calls go to the World passed in. The same plain-name
 * rule guards sprite registration, template loading and the name check that yields a message for
 * the user.
 */
#include "engine/runtime/Resources.h"

#include <algorithm>
#include <map>
#include <memory>

#include "engine/scene/World.h"

namespace eng {

namespace {

struct Registry {
    // std::less<> lets find() take a string_view without building a string. Registering a name
    // again frees the old Sprite, so a pointer from sprite() must not be kept across that.
    std::map<std::string, std::unique_ptr<Sprite>, std::less<>> sprites;
    std::map<std::string, std::vector<std::string>, std::less<>> fonts{
        {"Arial.ttf",
         {"/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"}}};
    // Starts at 1, so the default serial 0 never equals that of a registered sprite.
    uint64_t nextSerial = 1;
};

Registry& registry() {
    static Registry r;
    return r;
}

}  // namespace

bool Resources::isPlainName(std::string_view name) {
    return !name.empty() && name.find('/') == std::string_view::npos && name.find('\\') == std::string_view::npos &&
           name.find("..") == std::string_view::npos;
}

bool Resources::registerSprite(const std::string& name, int w, int h, std::vector<uint8_t> rgba, SpriteBorder border,
                               std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = "sprite \"" + name + "\": " + why;
        return false;
    };
    if (!isPlainName(name)) return fail("a sprite name is a plain name without '/', '\\' or \"..\"");
    // Must come before the byte count: it keeps negative sizes out of the size_t casts and w * h *
    // 4 within int (at most 67108864). A 2 x 3 image needs 24 bytes.
    if (w <= 0 || h <= 0 || w > 4096 || h > 4096) return fail("size must be 1 to 4096 pixels on each side");
    if (rgba.size() != size_t(w) * size_t(h) * 4) return fail("expected " + std::to_string(w * h * 4) + " bytes of RGBA");
    // Opposite borders may meet but not overlap: for a width of 10, left 4 and right 6 pass, 4 and
    // 7 fail.
    if (border.left < 0 || border.right < 0 || border.top < 0 || border.bottom < 0 ||
        border.left + border.right > float(w) || border.bottom + border.top > float(h))
        return fail("borders must be positive and fit inside the image");
    auto s = std::make_unique<Sprite>();
    s->name = name;
    s->width = w;
    s->height = h;
    s->border = border;
    s->rgba = std::move(rgba);
    // Taken only after every check has passed, so a refused call leaves the old sprite and its
    // serial as they were.
    s->serial = registry().nextSerial++;
    registry().sprites[name] = std::move(s);
    return true;
}

const Sprite* Resources::sprite(std::string_view name) {
    auto& m = registry().sprites;
    auto it = m.find(name);
    return it == m.end() ? nullptr : it->second.get();
}

std::vector<std::string> Resources::spriteNames() {
    std::vector<std::string> out;
    for (auto& [n, s] : registry().sprites) out.push_back(n);
    return out;
}

void Resources::registerFont(const std::string& name, std::vector<std::string> files) {
    registry().fonts[name] = std::move(files);
}

const std::vector<std::string>* Resources::fontFiles(std::string_view name) {
    auto& m = registry().fonts;
    auto it = m.find(name);
    return it == m.end() ? nullptr : &it->second;
}

SceneObject* Resources::loadTemplate(World& w, std::string_view name) {
    if (!isPlainName(name)) return nullptr;
    return w.findTemplate(name);
}

SceneObject* Resources::instantiate(World& w, std::string_view name, SceneObject* parent) {
    SceneObject* t = loadTemplate(w, name);
    return t ? w.instantiate(*t, parent) : nullptr;
}

std::string Resources::checkName(World& w, ResourceKind kind, std::string_view name) {
    const char* what = kind == ResourceKind::Sprite ? "sprite" : kind == ResourceKind::Font ? "font" : "resource";
    if (name.empty()) return kind == ResourceKind::Sprite ? "" : std::string("an empty ") + what + " name";
    std::string quoted = "\"" + std::string(name) + "\"";
    if (!isPlainName(name)) return std::string(what) + " name " + quoted + " must be a plain name without '/', '\\' or \"..\"";
    // Any kind other than sprite or font is looked up as a template.
    bool found = kind == ResourceKind::Sprite ? sprite(name) != nullptr
                 : kind == ResourceKind::Font ? fontFiles(name) != nullptr
                                              : w.findTemplate(name) != nullptr;
    return found ? "" : "no " + std::string(what) + " named " + quoted;
}

}  // namespace eng
