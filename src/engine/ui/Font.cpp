#include "engine/ui/Font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/runtime/Log.h"
#include "engine/runtime/Resources.h"
#include "engine/ui/UiAtlas.h"

namespace eng {

struct Font::Faces {
    FT_Library lib = nullptr;
    std::vector<FT_Face> faces;
    std::vector<int> sizes;  // pixel size each face is set to now
    ~Faces() {
        for (FT_Face f : faces) FT_Done_Face(f);
        if (lib) FT_Done_FreeType(lib);
    }
};

Font* Font::get(std::string_view name) {
    static std::map<std::string, std::unique_ptr<Font>, std::less<>> fonts;
    if (auto it = fonts.find(name); it != fonts.end()) return it->second.get();
    const std::vector<std::string>* files = Resources::fontFiles(name);
    if (!files) return nullptr;
    std::unique_ptr<Font> f(new Font());
    f->name_ = std::string(name);
    f->faces_ = std::make_unique<Faces>();
    if (FT_Init_FreeType(&f->faces_->lib) == 0) {
        for (const std::string& file : *files) {
            FT_Face face = nullptr;
            if (FT_New_Face(f->faces_->lib, file.c_str(), 0, &face) == 0) {
                f->faces_->faces.push_back(face);
                f->faces_->sizes.push_back(0);
            }
        }
    }
    if (f->faces_->faces.empty()) warning("font \"" + f->name_ + "\": no font file could be opened; text draws as boxes");
    Font* raw = f.get();
    fonts.emplace(std::string(name), std::move(f));
    return raw;
}

Font::~Font() = default;

bool Font::setSize(void* facePtr, int size) {
    auto face = static_cast<FT_Face>(facePtr);
    for (size_t i = 0; i < faces_->faces.size(); ++i)
        if (faces_->faces[i] == face) {
            if (faces_->sizes[i] == size) return true;
            if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(size)) != 0) return false;
            faces_->sizes[i] = size;
            return true;
        }
    return false;
}

const FontMetrics& Font::metrics(int size) {
    size = std::clamp(size, 1, 512);
    if (auto it = metrics_.find(size); it != metrics_.end()) return it->second;
    FontMetrics m;
    if (!faces_->faces.empty() && setSize(faces_->faces[0], size)) {
        const FT_Size_Metrics& sm = faces_->faces[0]->size->metrics;
        m.ascender = float(sm.ascender) / 64.0f;
        m.descender = float(sm.descender) / 64.0f;
        m.lineHeight = float(sm.height) / 64.0f;
    } else {
        m.ascender = float(size) * 0.8f;
        m.descender = -float(size) * 0.2f;
        m.lineHeight = float(size) * 1.15f;
    }
    return metrics_.emplace(size, m).first->second;
}

bool Font::hasGlyph(char32_t cp) {
    for (FT_Face f : faces_->faces)
        if (FT_Get_Char_Index(f, FT_ULong(cp)) != 0) return true;
    return false;
}

const GlyphInfo& Font::glyph(char32_t cp, int size) {
    size = std::clamp(size, 1, 512);
    uint64_t key = (uint64_t(size) << 32) | uint64_t(cp);
    if (auto it = glyphs_.find(key); it != glyphs_.end()) return it->second;
    GlyphInfo g;
    bool done = false;
    for (FT_Face f : faces_->faces) {
        FT_UInt index = FT_Get_Char_Index(f, FT_ULong(cp));
        if (index == 0 || !setSize(f, size)) continue;
        if (FT_Load_Glyph(f, index, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0) continue;
        FT_GlyphSlot s = f->glyph;
        g.advance = float(s->advance.x) / 64.0f;
        g.bearingX = float(s->bitmap_left);
        g.bearingY = float(s->bitmap_top);
        const FT_Bitmap& bm = s->bitmap;
        if (bm.width > 0 && bm.rows > 0 && bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
            UiAtlas::Region r;
            if (UiAtlas::get().allocate(int(bm.width), int(bm.rows), r)) {
                UiAtlas::get().writeCoverage(r, bm.buffer, bm.pitch);
                g.atlasX = r.x;
                g.atlasY = r.y;
                g.width = r.w;
                g.height = r.h;
            }
        }
        done = true;
        break;
    }
    uint64_t boxKey = (uint64_t(size) << 32) | 0xFFFFFFFFull;
    if (!done && key != boxKey) {
        // Every missing code point shares its size's one box.
        g = glyph(char32_t(0xFFFFFFFF), size);
    } else if (!done) {
        // The missing-glyph box: a hollow rectangle the height of a capital.
        const FontMetrics& m = metrics(size);
        int w = std::max(3, int(std::lround(size * 0.5f))), h = std::max(4, int(std::lround(m.ascender * 0.85f)));
        int t = std::max(1, size / 14);
        std::vector<uint8_t> cov(size_t(w) * size_t(h), 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (x < t || y < t || x >= w - t || y >= h - t) cov[size_t(y) * size_t(w) + size_t(x)] = 255;
        UiAtlas::Region r;
        if (UiAtlas::get().allocate(w, h, r)) {
            UiAtlas::get().writeCoverage(r, cov.data(), w);
            g.atlasX = r.x;
            g.atlasY = r.y;
            g.width = w;
            g.height = h;
        }
        g.bearingX = float(std::max(1, size / 12));
        g.bearingY = float(h);
        g.advance = float(w) + 2 * g.bearingX;
        g.box = true;
    }
    return glyphs_.emplace(key, g).first->second;
}

}  // namespace eng
