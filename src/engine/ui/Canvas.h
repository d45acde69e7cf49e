// Canvases, the canvas scaler and canvas groups.
//
// A Canvas marks the root of a tree of UI elements that is drawn above the 3D scene
// (screen-space overlay; the other modes are drawn the same way). A root canvas's
// rectangle is the screen divided by its scale factor, and canvases draw in order of
// their sorting order, then hierarchy order; a higher order is drawn later, on top,
// and is tested first by pointer rays. A canvas inside another one is part of it
// unless it sets `overrideSorting`, which gives it a sorting order of its own.
//
// The CanvasScaler on a root canvas chooses the scale factor: a constant one, or one
// that scales with the screen from a reference resolution, matching the width (0),
// the height (1) or a blend of the two in log space.
//
// A CanvasGroup multiplies its alpha into every graphic below it, and can make the
// controls below it not interactable or let pointer rays pass through them; a group
// that ignores parent groups starts the chain afresh.
#pragma once
#include "engine/math/Vec.h"
#include "engine/scene/Component.h"
#include "engine/scene/FieldVisitor.h"

namespace eng {

class RectTransform;

enum class RenderMode { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2 };
inline EnumInfo enumInfo(RenderMode) {
    return {{{0, "ScreenSpaceOverlay"}, {1, "ScreenSpaceCamera"}, {2, "WorldSpace"}}};
}

class Canvas : public Behaviour {
    ENG_COMPONENT(Canvas, "Canvas")
public:
    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    /// Drawing and ray order among canvases; higher is on top.
    int sortingOrder = 0;
    /// A nested canvas with its own sorting order (a root canvas always has one).
    bool overrideSorting = false;

    template <class V>
    void fields(V& v) {
        v("renderMode", renderMode);
        v("sortingOrder", sortingOrder);
        v("overrideSorting", overrideSorting);
    }

    /// True when no enabled canvas lies above this one.
    bool isRootCanvas() const;
    /// The outermost enabled canvas at or above this one.
    Canvas* rootCanvas() const;
    /// Canvas units to pixels: the root canvas's scaler decides.
    float scaleFactor() const;
    /// The order this canvas draws at: its own when root or overriding, else its parent's.
    int effectiveSortingOrder() const;
    /// The canvas an object belongs to: the nearest enabled one at or above it, or nullptr.
    static Canvas* of(const SceneObject& o);
};

enum class ScaleMode { ConstantPixelSize = 0, ScaleWithScreenSize = 1 };
inline EnumInfo enumInfo(ScaleMode) { return {{{0, "ConstantPixelSize"}, {1, "ScaleWithScreenSize"}}}; }
enum class ScreenMatchMode { MatchWidthOrHeight = 0, Expand = 1, Shrink = 2 };
inline EnumInfo enumInfo(ScreenMatchMode) { return {{{0, "MatchWidthOrHeight"}, {1, "Expand"}, {2, "Shrink"}}}; }

class CanvasScaler : public Behaviour {
    ENG_COMPONENT(CanvasScaler, "CanvasScaler")
public:
    ScaleMode uiScaleMode = ScaleMode::ConstantPixelSize;
    /// The factor of ConstantPixelSize.
    float scaleFactor = 1;
    /// The screen size the layout was made for (ScaleWithScreenSize).
    Vec2 referenceResolution{800, 600};
    ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
    /// 0 matches the width, 1 the height (MatchWidthOrHeight).
    float matchWidthOrHeight = 0;

    template <class V>
    void fields(V& v) {
        v("uiScaleMode", uiScaleMode);
        v("scaleFactor", scaleFactor);
        v("referenceResolution", referenceResolution);
        v("screenMatchMode", screenMatchMode);
        v("matchWidthOrHeight", matchWidthOrHeight);
    }

    /// Pixels per canvas unit for a screen of `screen` pixels.
    float computeScaleFactor(Vec2 screen) const;

private:
    float compute(Vec2 screen) const;
    // The last answer and what it was computed from: asked many times a frame.
    struct Memo {
        Vec2 screen{-1, -1}, reference;
        ScaleMode mode{};
        ScreenMatchMode match{};
        float factor = 0, matchWidthOrHeight = 0, result = 1;
    };
    mutable Memo memo_;
};

class CanvasGroup : public Behaviour {
    ENG_COMPONENT(CanvasGroup, "CanvasGroup")
public:
    /// Multiplies the alpha of every graphic below, down through nested groups.
    float alpha = 1;
    /// False makes the controls below ignore the pointer.
    bool interactable = true;
    /// False lets pointer rays pass through the graphics below.
    bool blocksRaycasts = true;
    /// Starts the chain here: groups above do not count.
    bool ignoreParentGroups = false;

    template <class V>
    void fields(V& v) {
        v("alpha", alpha);
        v("interactable", interactable);
        v("blocksRaycasts", blocksRaycasts);
        v("ignoreParentGroups", ignoreParentGroups);
    }

    /// The product of the enabled groups' alphas at and above `o` (1 without groups).
    static float effectiveAlpha(const SceneObject& o);
    /// False when an enabled group at or above `o` is not interactable.
    static bool allowsInteraction(const SceneObject& o);
    /// False when an enabled group at or above `o` does not block rays.
    static bool allowsRaycast(const SceneObject& o);
};

}  // namespace eng
