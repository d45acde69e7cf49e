// The UI of a world, once per frame in the UI stage: root canvases take the screen
// size and scale, layout groups and fitters size and place their elements, every
// visible graphic builds its mesh, and the meshes go into one draw list in drawing
// order with one batch per canvas layer (a root canvas, or a nested canvas with its
// own sorting), all textured from the one UI atlas. Renderers draw the list after
// the 3D scene. The same walk in drawing order serves the pointer: the last graphic
// drawn under a point is the top-most one.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Mat4.h"
#include "engine/ui/ScreenRect.h"

namespace eng {

class World;
class Graphic;
class Canvas;
class GraphicRaycaster;

/// A vertex of the draw list: screen pixels (origin bottom-left), atlas pixels, colour, clip box.
struct UiDrawVertex {
    float x, y;
    float u, v;
    uint8_t r, g, b, a;
    float clipMinX, clipMinY, clipMaxX, clipMaxY;  // pixels; fragments outside are dropped
};

/// A run of triangles drawn with one call.
struct UiDrawBatch {
    uint32_t firstIndex = 0, indexCount = 0;
    int sortingOrder = 0;
};

struct UiDrawList {
    std::vector<UiDrawVertex> vertices;
    std::vector<uint32_t> indices;
    std::vector<UiDrawBatch> batches;
    int width = 0, height = 0;  // the screen the list was made for
    bool empty() const { return batches.empty(); }
};

/// One graphic as the UI walk found it.
struct UiGraphicEntry {
    Graphic* graphic = nullptr;
    GraphicRaycaster* raycaster = nullptr;  // nullptr: the pointer cannot hit it
    int sortingOrder = 0;
    int layer = 0;          // canvas layer in walk order
    int seq = 0;            // walk order
    float alpha = 1;        // canvas groups multiplied
    bool raycastAllowed = true;  // no canvas group above lets rays through
    bool clipped = false;
    ScreenRect clip;        // when clipped: the masks' intersection, in pixels
    ScreenRect rect;        // the graphic's element on screen, in pixels
    Mat4 world;             // the element's frame to screen pixels
};

class UiSystem {
public:
    /// The frame's UI stage: screen and scale, layout, meshes, draw list.
    void update(World& w);
    /// Lays out every canvas now (part of update; for code that needs sizes at once).
    void layout(World& w);
    /// Every enabled graphic under an active canvas, in drawing order (first drawn first).
    void collect(World& w, std::vector<UiGraphicEntry>& out) const;
    /// The list the last update made.
    const UiDrawList& drawList() const { return list_; }
    /// The list of this frame, made now when no UI stage ran yet in it (a first screenshot).
    const UiDrawList& drawListFor(World& w);

    struct Stats {
        int graphics = 0;
        int vertices = 0;
        int batches = 0;
    };
    const Stats& lastStats() const { return stats_; }

private:
    UiDrawList list_;
    std::vector<UiGraphicEntry> entries_;
    Stats stats_;
    int64_t builtFrame_ = -1;
};

}  // namespace eng
