// Fonts through FreeType (stb_truetype in the browser build), with glyphs rasterised once per pixel size into the UI
// atlas. A font is a list of faces (Resources::fontFiles): a glyph comes from the
// first face that has it; a code point no face has is drawn as a hollow box. A font
// whose files all fail to open still lays out, with every glyph a box, and says so
// once in the log. Main thread only.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace eng {

struct GlyphInfo {
    int atlasX = 0, atlasY = 0, width = 0, height = 0;  // atlas pixels; 0 x 0 for blank glyphs
    float bearingX = 0, bearingY = 0;                   // pen to the bitmap's left and top edges
    float advance = 0;                                   // pen movement
    bool box = false;                                    // drawn as the missing-glyph box
};

struct FontMetrics {
    float ascender = 0, descender = 0, lineHeight = 0;  // pixels; descender negative
};

class Font {
public:
    /// The font of that name (loaded on first use), or nullptr when the name is unknown.
    static Font* get(std::string_view name);
    ~Font();

    /// Glyph of code point `cp` at `pixelSize` (1..512), rasterised into the atlas on first use.
    const GlyphInfo& glyph(char32_t cp, int pixelSize);
    /// Line metrics at `pixelSize`.
    const FontMetrics& metrics(int pixelSize);
    /// Whether some face of the font has a glyph for `cp`.
    bool hasGlyph(char32_t cp);

private:
    Font() = default;
    struct Faces;
    std::unique_ptr<Faces> faces_;
    std::string name_;
    std::unordered_map<uint64_t, GlyphInfo> glyphs_;
    std::unordered_map<int, FontMetrics> metrics_;
};

}  // namespace eng
