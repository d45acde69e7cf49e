// The highlight guide's dimming: a graphic over the whole root canvas that builds a
// mesh with holes. The holes are the guide's targets (which take taps) and extra
// targets (visible only); everything else is dimmed in GuideManager::maskColor and
// swallows the pointer, so a first-time player can only tap what the guide shows.
//
// The holes come from a grid: the mask's edges and every hole's edges cut the mask
// into cells, and a cell is filled unless its centre lies strictly inside a hole.
// Lifted elements (ContentInfo) move under the mask while it shows, so they draw above
// the dimming (a finger pointer), and go back to their parents when it hides.
//
// Made and destroyed by GuideManager; use that.
#pragma once
#include <vector>

#include "engine/scene/Ref.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "ui/ContentInfo.h"

namespace eng {
class Canvas;
class GraphicRaycaster;
}  // namespace eng

class GuideMask : public eng::Graphic, public eng::RaycastFilter {
    ENG_COMPONENT(GuideMask, "GuideMask")
public:
    bool isAutoRefresh = false;

    template <class V>
    void fields(V& v) {
        graphicFields(v);
        v("isAutoRefresh", isAutoRefresh);
        v.state("isHideGuide", isHideGuide);
        v.state("canRefresh", canRefresh);
        v.state("targets", targets);
        v.state("appendTargets", appendTargets);
    }

    /// Adds the holes and lifted elements, covers the root canvas of the first target
    /// (or content), and refreshes the holes. Returns this mask.
    GuideMask* ShowGuide(const std::vector<eng::RectTransform*>& targets, const std::vector<ContentInfo>& contents,
                         const std::vector<eng::RectTransform*>& appendTargets, bool autoRefresh);
    /// Puts the lifted elements back and destroys the mask.
    void HideGuide();

    /// The holes in the mask's local frame, as last refreshed.
    const std::vector<eng::UiBounds>& Bounds() const { return bounds; }
    /// The vertex grid, rows bottom to top, points left to right.
    const std::vector<std::vector<eng::Vec2>>& PosList() const { return posList; }
    bool IsHideGuide() const { return isHideGuide; }

    void awake() override;
    void update() override;
    void populateMesh(eng::UiMesh& mesh) override;
    bool isRaycastLocationValid(eng::Vec2 screenPoint, const eng::Camera* eventCamera) override;

    GuideMask() = default;
    GuideMask(const GuideMask& o) : Graphic(o), isAutoRefresh(o.isAutoRefresh) {}

private:
    /// False (and the guide hidden) when no root canvas can be found.
    bool setupComponents();
    void refresh();

    bool isHideGuide = false;
    std::vector<ContentInfo> guideContents;
    eng::Ref<eng::RectTransform> trans;
    eng::Ref<eng::Canvas> _canvas;
    eng::Ref<eng::GraphicRaycaster> raycaster;
    std::vector<eng::Ref<eng::RectTransform>> targets;
    std::vector<eng::Ref<eng::RectTransform>> appendTargets;
    bool canRefresh = true;
    std::vector<eng::UiBounds> bounds;
    std::vector<std::vector<eng::Vec2>> posList;
};
