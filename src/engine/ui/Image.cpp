/*
 * Builds the mesh of an image and tells the layout how large its sprite is. The sprite is looked
 * up by name on each use, so no pointer to it is kept between calls. populateMesh ends in one of
 * three ways: a plain quad when there is no sprite or atlas region, one textured quad, or up to
 * nine quads for a sliced sprite with borders.
 */
#include "engine/ui/Image.h"

#include <algorithm>

#include "engine/runtime/Log.h"
#include "engine/runtime/Resources.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiAtlas.h"

namespace eng {

const Sprite* Image::activeSprite() const { return sprite.empty() ? nullptr : Resources::sprite(sprite); }

float Image::layoutPreferred(RectAxis a) const {
    const Sprite* s = activeSprite();
    if (!s) return 0;
    return a == RectAxis::Horizontal ? float(s->width) : float(s->height);
}

void Image::setNativeSize() {
    const Sprite* s = activeSprite();
    RectTransform* rt = rectTransform();
    if (!s || !rt) return;
    rt->setSizeWithCurrentAnchors(RectAxis::Horizontal, float(s->width));
    rt->setSizeWithCurrentAnchors(RectAxis::Vertical, float(s->height));
}

void Image::populateMesh(UiMesh& mesh) {
    mesh.clear();
    RectTransform* rt = rectTransform();
    if (!rt) return;
    UiRect r = rt->rect();
    const Sprite* s = activeSprite();
    UiAtlas::Region reg;
    if (!s || !UiAtlas::get().spriteRegion(*s, reg)) {
        if (!sprite.empty() && !s) {
            // Shared by all images, so the same missing name met several times in a row is logged
            // once.
            static std::string warned;
            if (warned != sprite) warning("no sprite named \"" + sprite + "\" (" + object().path() + ")");
            warned = sprite;
        }
        mesh.addQuad(r.min(), r.max(), color);
        return;
    }
    // Atlas rows run top to bottom: the quad's bottom edge maps to the region's last row.
    float u0 = float(reg.x), u1 = float(reg.x + reg.w), vTop = float(reg.y), vBottom = float(reg.y + reg.h);
    if (type == ImageType::Simple || !s->border.any()) {
        Vec2 lo = r.min(), hi = r.max();
        if (preserveAspect && s->height > 0 && r.height > 0) {
            float aspect = float(s->width) / float(s->height);
            // A 200 x 100 rectangle with a square sprite is too wide, so the quad becomes 100 wide
            // with 50 free on either side. A rectangle that is too narrow keeps its width and
            // loses height instead.
            if (r.width / r.height > aspect) {
                float w = r.height * aspect;
                lo.x = r.center().x - w * 0.5f;
                hi.x = lo.x + w;
            } else {
                float h = r.width / aspect;
                lo.y = r.center().y - h * 0.5f;
                hi.y = lo.y + h;
            }
        }
        mesh.addQuad(lo, hi, color, {u0, vBottom}, {u1, vTop});
        return;
    }
    // Sliced: four columns and four rows of edges, in the element frame and in the atlas.
    const SpriteBorder& b = s->border;
    // The lower limit prevents a division by zero. A 12-pixel border at multiplier 2 is drawn 6
    // units wide.
    float k = 1.0f / std::max(pixelsPerUnitMultiplier, 0.001f);
    float bl = b.left * k, br = b.right * k, bb = b.bottom * k, bt = b.top * k;
    // Borders wider than the rectangle shrink together so they still meet.
    if (bl + br > r.width && bl + br > 0) {
        // Borders of 30 and 10 on a width of 20 give f = 0.5 and become 15 and 5, which leaves no
        // middle column.
        float f = r.width / (bl + br);
        bl *= f;
        br *= f;
    }
    if (bb + bt > r.height && bb + bt > 0) {
        float f = r.height / (bb + bt);
        bb *= f;
        bt *= f;
    }
    float xs[4] = {r.x, r.x + bl, r.x + r.width - br, r.x + r.width};
    float ys[4] = {r.y, r.y + bb, r.y + r.height - bt, r.y + r.height};
    // The atlas edges use the unscaled borders: k and the shrinking change how large a border is
    // drawn, not which pixels it shows.
    float us[4] = {u0, u0 + b.left, u1 - b.right, u1};
    float vs[4] = {vBottom, vBottom - b.bottom, vTop + b.top, vTop};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            if (i == 1 && j == 1 && !fillCenter) continue;
            // Drops strips without area, such as the column of a zero border or a middle that was
            // squeezed out.
            if (xs[i + 1] - xs[i] <= 0 || ys[j + 1] - ys[j] <= 0) continue;
            mesh.addQuad({xs[i], ys[j]}, {xs[i + 1], ys[j + 1]}, color, {us[i], vs[j]}, {us[i + 1], vs[j + 1]});
        }
}

}  // namespace eng
