/*
 * Turns font files into glyph bitmaps in the shared UI atlas and caches where they landed. Two
 * interchangeable Face classes, chosen at compile time, wrap one font file each and return a
 * Rendered whose pixels still belong to the face. Font::glyph tries the faces in order, writes the
 * first success to the atlas and stores its placement under size and code point. Font::get keeps
 * one font per name for the rest of the run, so references to its cached glyphs and metrics stay
 * usable.
 */
#include "engine/ui/Font.h"

#ifdef __EMSCRIPTEN__
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>
#else
#include <ft2build.h>
#include FT_FREETYPE_H
#endif

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>

#include "engine/runtime/Log.h"
#include "engine/runtime/Resources.h"
#include "engine/ui/UiAtlas.h"

namespace eng {
namespace {

/// A glyph as a face renders it: 8-bit coverage rows, pen to bitmap, advance.
struct Rendered {
    int width = 0, rows = 0, pitch = 0;
    // Borrowed from the face that rendered it, and null for a blank glyph. The next render on that
    // face reuses the memory, so the rows have to reach the atlas before then.
    const uint8_t* coverage = nullptr;
    float left = 0, top = 0, advance = 0;
};

#ifdef __EMSCRIPTEN__
// The browser build has no FreeType: stb_truetype reads the same files (a .ttc's
// first face), unhinted.
class Face {
public:
    static std::unique_ptr<Face> open(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        if (!in) return nullptr;
        std::unique_ptr<Face> f(new Face());
        // stb_truetype goes on reading from this buffer after stbtt_InitFont, so the bytes are
        // kept in the face and must not change or move while it lives.
        f->data_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        int offset = stbtt_GetFontOffsetForIndex(f->data_.data(), 0);
        if (offset < 0 || !stbtt_InitFont(&f->info_, f->data_.data(), offset)) return nullptr;
        return f;
    }
    bool has(char32_t cp) const { return stbtt_FindGlyphIndex(&info_, int(cp)) != 0; }
    bool metrics(int size, FontMetrics& m) const {
        int ascent = 0, descent = 0, gap = 0;
        stbtt_GetFontVMetrics(&info_, &ascent, &descent, &gap);
        float k = scale(size);
        m.ascender = std::round(float(ascent) * k);
        m.descender = std::round(float(descent) * k);
        // The descent is negative, so subtracting it adds its depth: 800, -200 and a gap of 90
        // make 1090 font units before scaling.
        m.lineHeight = std::round(float(ascent - descent + gap) * k);
        return true;
    }
    bool render(char32_t cp, int size, Rendered& out) {
        int index = stbtt_FindGlyphIndex(&info_, int(cp));
        if (index == 0) return false;
        float k = scale(size);
        int advance = 0, bearing = 0;
        stbtt_GetGlyphHMetrics(&info_, index, &advance, &bearing);
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        stbtt_GetGlyphBitmapBox(&info_, index, k, k, &x0, &y0, &x1, &y1);
        out = Rendered{};
        out.advance = std::round(float(advance) * k);
        out.left = float(x0);
        // The box counts y downwards from the baseline: a glyph rising 12 pixels has y0 = -12 and
        // gets a top of 12, the same sense as FreeType's bitmap_top.
        out.top = float(-y0);
        // A space has an empty box. It still succeeds with its advance, so the search does not go
        // on to the next face.
        if (x1 > x0 && y1 > y0) {
            bitmap_.assign(size_t(x1 - x0) * size_t(y1 - y0), 0);
            stbtt_MakeGlyphBitmap(&info_, bitmap_.data(), x1 - x0, y1 - y0, x1 - x0, k, k, index);
            out.width = out.pitch = x1 - x0;
            out.rows = y1 - y0;
            out.coverage = bitmap_.data();
        }
        return true;
    }

private:
    Face() = default;
    // Pixel size as the em square, as FreeType's pixel sizes mean it.
    float scale(int size) const { return stbtt_ScaleForMappingEmToPixels(&info_, float(size)); }
    std::vector<unsigned char> data_;
    stbtt_fontinfo info_{};
    std::vector<uint8_t> bitmap_;
};
#else
class Face {
public:
    static std::unique_ptr<Face> open(FT_Library lib, const std::string& file) {
        FT_Face face = nullptr;
        if (FT_New_Face(lib, file.c_str(), 0, &face) != 0) return nullptr;
        std::unique_ptr<Face> f(new Face());
        f->face_ = face;
        return f;
    }
    ~Face() { FT_Done_Face(face_); }
    bool has(char32_t cp) const { return FT_Get_Char_Index(face_, FT_ULong(cp)) != 0; }
    bool metrics(int size, FontMetrics& m) {
        if (!setSize(size)) return false;
        const FT_Size_Metrics& sm = face_->size->metrics;
        // FreeType gives these in 26.6 fixed point, 64 units to the pixel: 832 becomes 13.
        m.ascender = float(sm.ascender) / 64.0f;
        m.descender = float(sm.descender) / 64.0f;
        m.lineHeight = float(sm.height) / 64.0f;
        return true;
    }
    bool render(char32_t cp, int size, Rendered& out) {
        FT_UInt index = FT_Get_Char_Index(face_, FT_ULong(cp));
        if (index == 0 || !setSize(size)) return false;
        // Renders into the face's single glyph slot, replacing the previous glyph there. The size
        // has to be set before, since it decides the scale of the outline.
        if (FT_Load_Glyph(face_, index, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0) return false;
        FT_GlyphSlot s = face_->glyph;
        out = Rendered{};
        out.advance = float(s->advance.x) / 64.0f;
        out.left = float(s->bitmap_left);
        out.top = float(s->bitmap_top);
        const FT_Bitmap& bm = s->bitmap;
        // A blank glyph, or a bitmap that is not 8-bit grey, passes on its advance without any
        // coverage.
        if (bm.width > 0 && bm.rows > 0 && bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
            out.width = int(bm.width);
            out.rows = int(bm.rows);
            out.pitch = bm.pitch;
            out.coverage = bm.buffer;
        }
        return true;
    }

private:
    Face() = default;
    // A face holds one size at a time while metrics and render may ask for different ones, so both
    // go through here. The size is remembered only after FreeType accepted it, so a refused one is
    // not taken for set.
    bool setSize(int size) {
        if (size_ == size) return true;
        if (FT_Set_Pixel_Sizes(face_, 0, FT_UInt(size)) != 0) return false;
        size_ = size;
        return true;
    }
    FT_Face face_ = nullptr;
    int size_ = 0;  // pixel size the face is set to now
};
#endif

}  // namespace

struct Font::Faces {
#ifndef __EMSCRIPTEN__
    FT_Library lib = nullptr;
#endif
    std::vector<std::unique_ptr<Face>> faces;
    ~Faces() {
        // The faces go first because FT_Done_Face needs a living library; left to the member's own
        // destructor, they would be closed after FT_Done_FreeType.
        faces.clear();
#ifndef __EMSCRIPTEN__
        if (lib) FT_Done_FreeType(lib);
#endif
    }
};

// An unknown name is not cached and is looked up again on the next call. A known name is cached
// even when no file opened, which keeps the warning below to one per font.
Font* Font::get(std::string_view name) {
    static std::map<std::string, std::unique_ptr<Font>, std::less<>> fonts;
    if (auto it = fonts.find(name); it != fonts.end()) return it->second.get();
    const std::vector<std::string>* files = Resources::fontFiles(name);
    if (!files) return nullptr;
    std::unique_ptr<Font> f(new Font());
    f->name_ = std::string(name);
    f->faces_ = std::make_unique<Faces>();
#ifdef __EMSCRIPTEN__
    for (const std::string& file : *files)
        if (auto face = Face::open(file)) f->faces_->faces.push_back(std::move(face));
#else
    if (FT_Init_FreeType(&f->faces_->lib) == 0)
        for (const std::string& file : *files)
            if (auto face = Face::open(f->faces_->lib, file)) f->faces_->faces.push_back(std::move(face));
#endif
    if (f->faces_->faces.empty()) warning("font \"" + f->name_ + "\": no font file could be opened; text draws as boxes");
    Font* raw = f.get();
    fonts.emplace(std::string(name), std::move(f));
    return raw;
}

// Defined here, where Faces is a complete type, as the unique_ptr needs to destroy it.
Font::~Font() = default;

const FontMetrics& Font::metrics(int size) {
    size = std::clamp(size, 1, 512);
    if (auto it = metrics_.find(size); it != metrics_.end()) return it->second;
    FontMetrics m;
    // Only the first face decides the line metrics, even when later faces supply glyphs, so line
    // height does not vary with the text. The fallback at size 20 is 16, -4 and 23.
    if (faces_->faces.empty() || !faces_->faces[0]->metrics(size, m)) {
        m.ascender = float(size) * 0.8f;
        m.descender = -float(size) * 0.2f;
        m.lineHeight = float(size) * 1.15f;
    }
    return metrics_.emplace(size, m).first->second;
}

bool Font::hasGlyph(char32_t cp) {
    for (const auto& f : faces_->faces)
        if (f->has(cp)) return true;
    return false;
}

const GlyphInfo& Font::glyph(char32_t cp, int size) {
    size = std::clamp(size, 1, 512);
    // Size in the upper half, code point in the lower: size 16 and 'A' (0x41) make 0x1000000041.
    uint64_t key = (uint64_t(size) << 32) | uint64_t(cp);
    if (auto it = glyphs_.find(key); it != glyphs_.end()) return it->second;
    GlyphInfo g;
    bool done = false;
    for (const auto& f : faces_->faces) {
        Rendered out;
        if (!f->render(cp, size, out)) continue;
        g.advance = out.advance;
        g.bearingX = out.left;
        g.bearingY = out.top;
        if (out.coverage) {
            UiAtlas::Region r;
            // If no space is allocated, the glyph keeps its advance with a 0 x 0 region, so text
            // still lays out.
            if (UiAtlas::get().allocate(out.width, out.rows, r)) {
                UiAtlas::get().writeCoverage(r, out.coverage, out.pitch);
                g.atlasX = r.x;
                g.atlasY = r.y;
                g.width = r.w;
                g.height = r.h;
            }
        }
        done = true;
        break;
    }
    // 0xFFFFFFFF lies above Unicode's last code point, 0x10FFFF, so the box cannot share a key
    // with a real character.
    uint64_t boxKey = (uint64_t(size) << 32) | 0xFFFFFFFFull;
    // The recursion ends after one level, as the inner call has the box's own key and takes the
    // other branch.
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
        // Equal gaps on both sides keep neighbouring boxes apart: 2 pixels at size 28, for an
        // advance of 18.
        g.bearingX = float(std::max(1, size / 12));
        g.bearingY = float(h);
        g.advance = float(w) + 2 * g.bearingX;
        g.box = true;
    }
    return glyphs_.emplace(key, g).first->second;
}

}  // namespace eng
