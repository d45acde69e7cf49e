// Graphics: the UI elements that draw. A graphic fills a UiMesh in its element's own
// frame (the pivot at 0,0, canvas units) every time the UI is drawn; the UI system
// moves it to the screen, multiplies the colours by the canvas groups' alpha and the
// control tint, and batches all graphics of a canvas into one draw.
//
// Texture coordinates are pixels of the UI atlas (UiAtlas.h); (0, 0) is always a
// white texel, so a mesh that leaves them at zero draws in plain colour.
//
// A graphic that is a raycast target can take the pointer: the graphic raycaster of
// its canvas tests its screen rectangle, then every RaycastFilter on its object and
// on the objects above it up to the canvas; the first filter that says no lets the
// ray pass through. A graphic derives from Graphic and overrides populateMesh to
// build its own mesh; setVerticesDirty marks it for a rebuild.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Vec.h"
#include "engine/scene/Component.h"
#include "engine/scene/FieldVisitor.h"

namespace eng {

class Camera;
class Canvas;
class RectTransform;
struct UiRect;

struct UiVertex {
    Vec2 position;  // element frame, canvas units
    Vec2 uv;        // atlas pixels; (0, 0) is white
    Color color;
};

/// The triangles a graphic draws: vertices and index triples.
class UiMesh {
public:
    std::vector<UiVertex> vertices;
    std::vector<uint32_t> indices;

    /// Removes every vertex and triangle.
    void clear() {
        vertices.clear();
        indices.clear();
    }
    /// Number of vertices so far (the index the next one gets).
    int vertexCount() const { return int(vertices.size()); }
    /// Adds a vertex at `p` (element frame) with colour `c` and atlas coordinate `uv`.
    void addVert(Vec2 p, const Color& c, Vec2 uv = {0, 0}) { vertices.push_back({p, uv, c}); }
    /// Adds the triangle of three vertex indices.
    void addTriangle(int a, int b, int c) {
        indices.push_back(uint32_t(a));
        indices.push_back(uint32_t(b));
        indices.push_back(uint32_t(c));
    }
    /// Adds an axis-aligned quad from `lo` to `hi` mapped to atlas pixels `uvLo`..`uvHi`.
    void addQuad(Vec2 lo, Vec2 hi, const Color& c, Vec2 uvLo = {0, 0}, Vec2 uvHi = {0, 0});
};

/// Asked by the raycaster whether a point on the element really takes the ray.
class RaycastFilter {
public:
    virtual ~RaycastFilter() = default;
    /// False lets the ray at `screenPoint` (pixels) pass; `eventCamera` is nullptr for overlay canvases.
    virtual bool isRaycastLocationValid(Vec2 screenPoint, const Camera* eventCamera) = 0;
};

class Graphic : public Behaviour {
public:
    /// Multiplies the mesh colours (images and texts write it into their vertices).
    Color color{1, 1, 1, 1};
    /// Whether the pointer can hit this graphic.
    bool raycastTarget = true;
    /// Whether masks above it clip it.
    bool maskable = true;

    template <class V>
    void graphicFields(V& v) {
        v("color", color);
        v("raycastTarget", raycastTarget);
        v("maskable", maskable);
    }

    /// Fills `mesh` in the element's frame; the default is one quad over the rectangle in `color`.
    virtual void populateMesh(UiMesh& mesh);
    /// Asks for a new mesh before the next draw.
    void setVerticesDirty() { ++dirtySerial_; }
    /// Asks for a new mesh and a new layout.
    void setAllDirty() { ++dirtySerial_; }
    /// Counts setVerticesDirty calls, so that caches know when to rebuild.
    uint64_t dirtySerial() const { return dirtySerial_; }

    /// The rect transform on this object, or nullptr.
    RectTransform* rectTransform() const;
    /// The canvas that draws this graphic, or nullptr.
    Canvas* canvas() const;
    /// Whether the ray at `screenPoint` hits: inside the rectangle and no filter says no.
    bool raycast(Vec2 screenPoint, const Camera* eventCamera) const;

    /// Colour multiplied in at draw time by a control's state look (pressed, hover, disabled).
    void setTint(const Color& c) { tint_ = c; }
    const Color& tint() const { return tint_; }

    /// What a snapshot shows as this graphic's text ("" for graphics without text).
    virtual std::string snapshotText() const { return {}; }
    /// What a snapshot shows as this graphic's sprite name ("" without a sprite).
    virtual std::string snapshotSprite() const { return {}; }

protected:
    Graphic() = default;
    Graphic(const Graphic& o) : Behaviour(o), color(o.color), raycastTarget(o.raycastTarget), maskable(o.maskable) {}

private:
    Color tint_{1, 1, 1, 1};
    uint64_t dirtySerial_ = 0;
};

}  // namespace eng
