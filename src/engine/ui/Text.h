// Text: a string drawn with a font at a pixel size in the element's rectangle.
//
// Lines break at '\n' and, with horizontal wrapping, where the next word would pass
// the rectangle's right edge; Chinese and other wide characters may break anywhere.
// `alignment` places the block of lines in the rectangle. The preferred width is
// the widest line unwrapped; the preferred height is the height of the lines
// wrapped at the current width (what content size fitters and layouts ask). Glyphs
// the font lacks draw as boxes. Layouts are cached, so a long text costs its layout
// once, not every frame. Sizes are in canvas units; glyphs are rasterised at the
// canvas's pixel size so that text stays sharp when the canvas scales.
#pragma once
#include <string>
#include <vector>

#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"

namespace eng {

enum class HorizontalWrapMode { Wrap = 0, Overflow = 1 };
inline EnumInfo enumInfo(HorizontalWrapMode) { return {{{0, "Wrap"}, {1, "Overflow"}}}; }
enum class VerticalWrapMode { Truncate = 0, Overflow = 1 };
inline EnumInfo enumInfo(VerticalWrapMode) { return {{{0, "Truncate"}, {1, "Overflow"}}}; }

/// One placed glyph of a laid-out text, in the element's frame.
struct TextGlyphQuad {
    Vec2 lo, hi;      // canvas units
    Vec2 uvLo, uvHi;  // atlas pixels
};

class Text : public Graphic, public LayoutSource {
    ENG_COMPONENT(Text, "Text")
public:
    /// UTF-8; invalid bytes draw as boxes.
    std::string text;
    /// A font name (Resources::registerFont); "Arial.ttf" is built in.
    std::string font = "Arial.ttf";
    int fontSize = 14;
    TextAnchor alignment = TextAnchor::UpperLeft;
    /// Multiplies the font's line height.
    float lineSpacing = 1;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Overflow;

    template <class V>
    void fields(V& v) {
        graphicFields(v);
        v("text", text);
        v.resource("font", font, ResourceKind::Font);
        v("fontSize", fontSize);
        v("alignment", alignment);
        v("lineSpacing", lineSpacing);
        v("horizontalOverflow", horizontalOverflow);
        v("verticalOverflow", verticalOverflow);
    }

    /// Width of the widest line without wrapping, in canvas units.
    float preferredWidth() const;
    /// Height of the lines wrapped at the current width, in canvas units.
    float preferredHeight() const;
    /// Number of lines as laid out in the current rectangle.
    int lineCount() const;

    void populateMesh(UiMesh& mesh) override;
    std::string snapshotText() const override { return text; }

    // Layout source: texts want their preferred size.
    float layoutMin(RectAxis) const override { return 0; }
    float layoutPreferred(RectAxis a) const override { return a == RectAxis::Horizontal ? preferredWidth() : preferredHeight(); }
    float layoutFlexible(RectAxis) const override { return -1; }

    Text() = default;
    Text(const Text& o);

private:
    struct Layout;
    const Layout& layout(float width, float height, bool wrap) const;
    float pixelScale() const;
    struct Cache;
    mutable std::shared_ptr<Cache> cache_;
    // The canvas scale, found once a frame (a walk up the tree otherwise, per question).
    mutable int64_t scaleFrame_ = -1;
    mutable int scaleW_ = 0, scaleH_ = 0;
    mutable float scale_ = 1;
};

}  // namespace eng
