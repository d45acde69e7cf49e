// Render-side components: camera, light and mesh renderer. They hold data only;
// gatherRenderFrame turns a world into the plain RenderFrame that a renderer draws.
#pragma once
#include <string>

#include "engine/math/Color.h"
#include "engine/math/Mat4.h"
#include "engine/render/Material.h"
#include "engine/render/RenderFrame.h"
#include "engine/scene/Component.h"
#include "engine/scene/FieldVisitor.h"

namespace eng {

class World;

struct Ray {
    Vec3 origin;
    Vec3 direction;  // unit
};

class Camera : public Component {
    ENG_COMPONENT(Camera, "Camera")
public:
    float fieldOfView = 60;  // vertical, degrees
    float nearClip = 0.3f;
    float farClip = 2000;
    template <class V>
    void fields(V& v) {
        v("fieldOfView", fieldOfView);
        v("nearClip", nearClip);
        v("farClip", farClip);
    }
    /// The active camera tagged "MainCamera", or nullptr.
    static Camera* main();
    Mat4 viewMatrix() const;
    Mat4 projectionMatrix(float aspect) const;
    /// Ray from the camera through a screen pixel (origin bottom-left).
    Ray screenPointToRay(Vec2 pixel) const;
    /// Screen pixel (origin bottom-left) and depth in front of the camera (z).
    Vec3 worldToScreenPoint(const Vec3& p) const;
};

enum class LightType { Directional = 0, Point = 1, Spot = 2 };
EnumInfo enumInfo(LightType);

class Light : public Component {
    ENG_COMPONENT(Light, "Light")
public:
    LightType type = LightType::Directional;
    Color color;
    float intensity = 1;
    float range = 10;
    template <class V>
    void fields(V& v) {
        v("type", type);
        v("color", color);
        v("intensity", intensity);
        v("range", range);
    }
};

class MeshRenderer : public Component {
    ENG_COMPONENT(MeshRenderer, "MeshRenderer")
public:
    std::string mesh = "cube";
    MaterialPtr material;
    bool enabled = true;
    // Where the unit mesh sits inside the object, so a template's pivot can stay at
    // its base while the body rises above it.
    Vec3 meshOffset;
    Vec3 meshScale{1, 1, 1};
    template <class V>
    void fields(V& v) {
        v("mesh", mesh);
        v("material", material);
        v("enabled", enabled);
        v("meshOffset", meshOffset);
        v("meshScale", meshScale);
    }
};

/// Gathers what the main camera sees into a frame of the given pixel size.
RenderFrame gatherRenderFrame(World& w, int width, int height);

}  // namespace eng
