// Image: a sprite (Resources::registerSprite) drawn over the element's rectangle,
// tinted by `color`. Simple stretches the whole sprite; Sliced keeps the sprite's
// 9-slice borders at their size (scaled by pixelsPerUnitMultiplier, and shrunk when
// the rectangle is smaller than both borders) and stretches the middle. Without a
// sprite the image is a plain rectangle of its colour. The preferred size is the
// sprite's size in pixels.
#pragma once
#include <string>

#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"

namespace eng {

struct Sprite;

enum class ImageType { Simple = 0, Sliced = 1 };
inline EnumInfo enumInfo(ImageType) { return {{{0, "Simple"}, {1, "Sliced"}}}; }

class Image : public Graphic, public LayoutSource {
    ENG_COMPONENT(Image, "Image")
public:
    /// A sprite name; "" draws plain colour.
    std::string sprite;
    ImageType type = ImageType::Simple;
    /// Sliced: draw the middle part too.
    bool fillCenter = true;
    /// Simple: keep the sprite's aspect ratio, centred in the rectangle.
    bool preserveAspect = false;
    /// Sliced: border pixels per canvas unit divide by this (2 draws borders half as wide).
    float pixelsPerUnitMultiplier = 1;

    template <class V>
    void fields(V& v) {
        graphicFields(v);
        v.resource("sprite", sprite, ResourceKind::Sprite);
        v("type", type);
        v("fillCenter", fillCenter);
        v("preserveAspect", preserveAspect);
        v("pixelsPerUnitMultiplier", pixelsPerUnitMultiplier);
    }

    /// The sprite now, or nullptr (no name, or a name not registered).
    const Sprite* activeSprite() const;
    /// Sizes the element to the sprite's pixel size.
    void setNativeSize();

    void populateMesh(UiMesh& mesh) override;
    std::string snapshotSprite() const override { return sprite; }

    float layoutMin(RectAxis) const override { return 0; }
    float layoutPreferred(RectAxis a) const override;
    float layoutFlexible(RectAxis) const override { return -1; }
};

}  // namespace eng
