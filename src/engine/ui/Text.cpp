// Text layout: UTF-8 to code points, greedy line breaking, glyph quads; cached.
#include "engine/ui/Text.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/runtime/Log.h"
#include "engine/scene/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Font.h"
#include "engine/ui/RectTransform.h"

namespace eng {

namespace {

// Takes the payload bits of the lead byte, then six bits from each following byte: E2 82 AC gives
// 0x2, 0x82, then 0x20AC. The length is checked against the end of the string before any following
// byte is read.
std::u32string decodeUtf8(const std::string& s) {
    std::u32string out;
    out.reserve(s.size());
    size_t i = 0, n = s.size();
    while (i < n) {
        auto b = uint8_t(s[i]);
        int len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
        char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
        bool ok = len > 0 && i + size_t(len) <= n;
        for (int k = 1; ok && k < len; ++k) {
            auto c = uint8_t(s[i + size_t(k)]);
            if ((c & 0xC0) != 0x80) ok = false;
            else cp = (cp << 6) | (c & 0x3F);
        }
        if (!ok) {
            out.push_back(0xFFFD);  // no font has it: draws as a box
            // Skips one byte only, so decoding picks up again at the next one: E2 followed by 'A'
            // gives a box and then 'A'.
            ++i;
            continue;
        }
        out.push_back(cp);
        i += size_t(len);
    }
    return out;
}

/// Characters that may start or end a line by themselves (Chinese, Japanese, Korean, full-width forms).
bool isWide(char32_t c) { return c >= 0x2E80 && c <= 0xFFEF; }

}  // namespace

// Quads are relative to the rectangle's bottom-left corner; populateMesh adds the rectangle's
// position, so moving an element needs no new layout.
struct Text::Layout {
    float width = 0, height = 0;  // canvas units: widest line, lines times line height
    int lines = 0;
    std::vector<TextGlyphQuad> quads;
};

// The text is not part of the key, because layout() drops all entries when the text changes.
struct Text::Cache {
    std::string text;
    std::u32string codes;
    // The last layout and what it was made from.
    struct Key {
        std::string font;
        int pixelSize = 0, fontSize = 0;
        float lineSpacing = 0, width = 0, height = 0;
        bool wrap = false, truncate = false;
        TextAnchor alignment{};
        bool operator==(const Key&) const = default;
    };
    // Preferred sizes and drawing ask for different layouts every frame: keep a few.
    struct Entry {
        Key key;
        Layout layout;
    };
    std::vector<Entry> entries;
    size_t nextSlot = 0;
};

// The cache is left out on purpose: it is held by a shared pointer, and a copy that shared it
// would overwrite the original's layouts.
Text::Text(const Text& o)
    : Graphic(o),
      LayoutSource(o),
      text(o.text),
      font(o.font),
      fontSize(o.fontSize),
      alignment(o.alignment),
      lineSpacing(o.lineSpacing),
      horizontalOverflow(o.horizontalOverflow),
      verticalOverflow(o.verticalOverflow) {}

float Text::pixelScale() const {
    World& w = object().world();
    const InputState& in = w.input();
    // The screen size is compared as well as the frame, so a resize within a frame is noticed.
    if (scaleFrame_ == w.clock().frameCount && scaleW_ == in.screenWidth() && scaleH_ == in.screenHeight()) return scale_;
    Canvas* c = canvas();
    scale_ = c ? std::max(c->scaleFactor(), 0.01f) : 1.0f;
    scaleFrame_ = w.clock().frameCount;
    scaleW_ = in.screenWidth();
    scaleH_ = in.screenHeight();
    return scale_;
}

// Returns a reference into the cache, good until the text changes or the entry's slot is reused;
// callers read it at once and do not keep it.
const Text::Layout& Text::layout(float width, float height, bool wrap) const {
    if (!cache_) cache_ = std::make_shared<Cache>();
    Cache& c = *cache_;
    if (c.text != text || c.codes.empty() != text.empty()) {
        c.text = text;
        c.codes = decodeUtf8(text);
        c.entries.clear();
    }
    int size = std::max(fontSize, 1);
    // Font size 14 at scale 1.5 is rasterised at 21 pixels, and s below is then 1.5. The lower
    // bounds of 1 on both sizes keep the divisions by s finite.
    int px = std::clamp(int(std::lround(float(size) * pixelScale())), 1, 512);
    Cache::Key key{font, px, size, lineSpacing, wrap ? width : 0, height, wrap,
                   verticalOverflow == VerticalWrapMode::Truncate, alignment};
    for (Cache::Entry& e : c.entries)
        if (e.key == key) return e.layout;
    constexpr size_t kSlots = 3;
    Cache::Entry* slot = nullptr;
    c.entries.reserve(kSlots);  // layouts handed out stay where they are
    // Fills the free slots first, then replaces entries in turn.
    if (c.entries.size() < kSlots) slot = &c.entries.emplace_back();
    else slot = &c.entries[c.nextSlot++ % kSlots];
    *slot = {key, {}};
    Layout& out = slot->layout;
    Font* f = Font::get(font);
    if (!f) {
        // Remembers the last missing name across all texts, so many texts with the same missing
        // font give one warning. The layout stays empty: no lines, no quads.
        static std::string warned;
        if (warned != font) warning("no font named \"" + font + "\"; text \"" + text.substr(0, 40) + "\" is not drawn");
        warned = font;
        return out;
    }
    // Glyph metrics are pixels at `px`; s turns them into canvas units.
    const float s = float(px) / float(size);
    const FontMetrics& m = f->metrics(px);
    const float lineH = m.lineHeight * lineSpacing / s;
    const std::u32string& cps = c.codes;

    struct Line {
        size_t begin, end;
        float width;
    };
    std::vector<Line> lines;
    float limit = wrap ? width : std::numeric_limits<float>::infinity();
    size_t begin = 0;
    float x = 0, inkWidth = 0;
    size_t breakAt = std::string::npos;  // index where the next line would start
    float widthAtBreak = 0;
    // Tabs measure as spaces and other control characters take no room. The drawing loop below
    // treats them the same way, so measured and drawn widths agree.
    auto advanceOf = [&](char32_t cp) {
        if (cp == '\t') cp = ' ';
        if (cp < 0x20) return 0.0f;
        return f->glyph(cp, px).advance / s;
    };
    for (size_t i = 0; i < cps.size(); ++i) {
        char32_t cp = cps[i];
        if (cp == '\n') {
            // The newline belongs to neither line, and "a\n" ends up as two lines, the second
            // empty.
            lines.push_back({begin, i, inkWidth});
            begin = i + 1;
            x = inkWidth = 0;
            breakAt = std::string::npos;
            continue;
        }
        float adv = advanceOf(cp);
        bool space = cp == ' ' || cp == '\t';
        // Spaces may hang past the edge and never force a break. The test i > begin gives each
        // line at least one character, so a glyph wider than the limit cannot stall the loop.
        if (!space && x + adv > limit + 0.01f && i > begin) {
            // Breaks at the last opportunity, or inside the word when there is none. For "aa bbb"
            // with advances of 10 and a limit of 45, the second b would reach 50: the line ends at
            // index 3 with width 20, and the first b is measured again on the next line.
            size_t next = breakAt != std::string::npos && breakAt > begin ? breakAt : i;
            float w = next == i ? inkWidth : widthAtBreak;
            lines.push_back({begin, next, w});
            begin = next;
            // Re-measure what moved to the new line.
            x = inkWidth = 0;
            breakAt = std::string::npos;
            for (size_t k = begin; k < i; ++k) {
                x += advanceOf(cps[k]);
                if (cps[k] != ' ' && cps[k] != '\t') inkWidth = x;
            }
        }
        if (isWide(cp) && i > begin) {  // a wide character may start a line
            breakAt = i;
            widthAtBreak = inkWidth;
        }
        x += adv;
        // Leaves trailing spaces out of the width, so they do not shift centred or right-aligned
        // lines.
        if (!space) inkWidth = x;
        if (space || isWide(cp)) {  // the next character may start a line
            breakAt = i + 1;
            widthAtBreak = inkWidth;
        }
    }
    // Runs even for an empty text, which therefore counts as one line and keeps one line's height.
    lines.push_back({begin, cps.size(), inkWidth});

    out.lines = int(lines.size());
    out.height = float(lines.size()) * lineH;
    for (const Line& l : lines) out.width = std::max(out.width, l.width);

    // Place the block in the rectangle (the element frame's origin is its pivot, so the
    // caller passes the rectangle through width/height and we place relative to its min).
    int col = int(alignment) % 3, row = int(alignment) / 3;
    // y grows upwards, and anchors count row by row from the top, three to a row. In a height of
    // 100, a block of 40 has its top at 100, 70 or 40.
    float top = row == 0 ? height : row == 1 ? (height + out.height) * 0.5f : out.height;
    float asc = m.ascender / s, desc = m.descender / s;
    out.quads.reserve(cps.size());
    for (size_t li = 0; li < lines.size(); ++li) {
        const Line& l = lines[li];
        float slotTop = top - float(li) * lineH;
        // Drops lines that would pass the bottom edge, but keeps the first in any case. The line
        // count and height set above still include the dropped lines.
        if (verticalOverflow == VerticalWrapMode::Truncate && li > 0 && slotTop - lineH < -0.01f) break;
        // Centres the span from ascender to descender in the line's slot: with 12, -4 and a line
        // height of 20, the baseline is 14 below the top, leaving 2 free on either side.
        float baseline = slotTop - lineH * 0.5f - (asc + desc) * 0.5f;
        float pen = col == 0 ? 0 : col == 1 ? (width - l.width) * 0.5f : width - l.width;
        for (size_t i = l.begin; i < l.end; ++i) {
            char32_t cp = cps[i];
            if (cp == '\t') cp = ' ';
            if (cp < 0x20) continue;
            const GlyphInfo& g = f->glyph(cp, px);
            if (g.width > 0) {
                Vec2 lo{pen + g.bearingX / s, baseline + (g.bearingY - float(g.height)) / s};
                Vec2 hi{lo.x + float(g.width) / s, lo.y + float(g.height) / s};
                // The v coordinates are swapped because atlas rows run downwards while y runs
                // upwards.
                out.quads.push_back({lo, hi, {float(g.atlasX), float(g.atlasY + g.height)},
                                     {float(g.atlasX + g.width), float(g.atlasY)}});
            }
            pen += g.advance / s;
        }
    }
    return out;
}

float Text::preferredWidth() const {
    const Layout& l = layout(0, 0, false);
    return l.width;
}

// Passes height 0, since the height of the block depends on the wrapping width alone, even when
// truncating.
float Text::preferredHeight() const {
    RectTransform* rt = rectTransform();
    float w = rt ? rt->rect().width : 0;
    return layout(w, 0, horizontalOverflow == HorizontalWrapMode::Wrap).height;
}

int Text::lineCount() const {
    RectTransform* rt = rectTransform();
    UiRect r = rt ? rt->rect() : UiRect{};
    return layout(r.width, r.height, horizontalOverflow == HorizontalWrapMode::Wrap).lines;
}

void Text::populateMesh(UiMesh& mesh) {
    mesh.clear();
    RectTransform* rt = rectTransform();
    if (!rt || text.empty()) return;
    UiRect r = rt->rect();
    const Layout& l = layout(r.width, r.height, horizontalOverflow == HorizontalWrapMode::Wrap);
    mesh.vertices.reserve(l.quads.size() * 4);
    mesh.indices.reserve(l.quads.size() * 6);
    for (const TextGlyphQuad& q : l.quads) mesh.addQuad(q.lo + r.min(), q.hi + r.min(), color, q.uvLo, q.uvHi);
}

}  // namespace eng
