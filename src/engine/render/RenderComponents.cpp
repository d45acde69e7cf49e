/*
 * Turns a world into the plain frame a renderer draws, and converts between screen pixels and
 * world rays or points. The gather copies settings, camera, lights and meshes by value, then sorts
 * live particles into batches; the UI draw list is only pointed to, so it must stay alive while
 * the frame is drawn. Both pixel conversions take the screen size from the world's input and the
 * same tangent of half the vertical field of view, so they undo each other for points in front of
 * the camera.
 */
#include "engine/render/RenderComponents.h"

#include <cmath>
#include <map>

#include "engine/math/Mathf.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/scene/World.h"
#include "engine/ui/UiSystem.h"

namespace eng {

EnumInfo enumInfo(LightType) { return {{{0, "Directional"}, {1, "Point"}, {2, "Spot"}}}; }

Camera* Camera::main() {
    for (SceneObject* o : world().findAllWithTag("MainCamera"))
        if (auto* c = o->getComponent<Camera>()) return c;
    return nullptr;
}

Mat4 Camera::viewMatrix() const {
    const Transform& t = transform();
    // Unit scale stands in for the object's own, so scaling the camera's object does not stretch
    // the view.
    return Mat4::trs(t.position(), t.rotation(), Vec3::one()).inverse();
}

Mat4 Camera::projectionMatrix(float aspect) const { return Mat4::perspective(fieldOfView, aspect, nearClip, farClip); }

Ray Camera::screenPointToRay(Vec2 px) const {
    const InputState& in = object().world().input();
    float w = float(in.screenWidth()), h = float(in.screenHeight());
    // Pixels map to -1..1 from the bottom left: on a 1920 x 1080 screen (960, 540) gives (0, 0),
    // straight ahead, and x = 1920 gives nx = 1, which at 60 degrees leans the ray by 0.577 *
    // 1.778 = 1.026 per unit of depth.
    float nx = px.x / w * 2 - 1, ny = px.y / h * 2 - 1;
    float t = std::tan(fieldOfView * kDeg2Rad * 0.5f);
    Vec3 dirCam{nx * t * (w / h), ny * t, 1};
    const Transform& tr = transform();
    return {tr.position(), (tr.rotation() * dirCam).normalized()};
}

Vec3 Camera::worldToScreenPoint(const Vec3& p) const {
    const InputState& in = object().world().input();
    float w = float(in.screenWidth()), h = float(in.screenHeight());
    Vec3 c = viewMatrix().transformPoint(p);
    float t = std::tan(fieldOfView * kDeg2Rad * 0.5f);
    // A point in the camera's own plane has no projection and would divide by about zero. Points
    // behind the camera do get a pixel, but a mirrored one, so check that z is positive before
    // using x and y.
    if (std::fabs(c.z) < 1e-6f) return {0, 0, c.z};
    float nx = c.x / (c.z * t * (w / h)), ny = c.y / (c.z * t);
    return {(nx + 1) * 0.5f * w, (ny + 1) * 0.5f * h, c.z};
}

RenderFrame gatherRenderFrame(World& w, int width, int height) {
    RenderFrame f;
    f.width = width;
    f.height = height;
    const RenderSettings& rs = w.renderSettings();
    f.nightSky = rs.nightSky;
    f.ambient = rs.ambient;
    f.clearColor = rs.clearColor;
    f.fogDensity = rs.fogDensity;
    f.time = float(w.clock().time);
    f.ui = &w.ui().drawListFor(w);
    Camera* cam = Camera::main();
    if (cam) {
        f.view = cam->viewMatrix();
        f.projection = cam->projectionMatrix(height > 0 ? float(width) / float(height) : 1.0f);
        f.cameraPosition = cam->transform().position();
    } else {
        f.projection = Mat4::perspective(60, height > 0 ? float(width) / float(height) : 1.0f, 0.3f, 1000);
    }
    for (Light* l : w.findObjectsOfType<Light>()) {
        LightInfo li;
        // The cast relies on both enums listing directional, point and spot in the same order.
        li.type = LightInfo::Type(int(l->type));
        li.position = l->transform().position();
        li.direction = l->transform().forward();
        li.color = l->color;
        li.intensity = l->intensity;
        li.range = l->range;
        f.lights.push_back(li);
    }
    for (MeshRenderer* r : w.findObjectsOfType<MeshRenderer>()) {
        if (!r->enabled) continue;
        MeshDraw d;
        d.mesh = r->mesh;
        // The mesh's own scale and offset apply first, inside the object, and the object's
        // transform then moves the result into the world.
        d.model = r->transform().localToWorld() * Mat4::trs(r->meshOffset, Quat::identity(), r->meshScale);
        // Without a material the draw keeps the defaults of MeshDraw.
        if (r->material) {
            d.color = r->material->color;
            d.texture = r->material->texture;
            d.textureOffset = r->material->textureOffset;
            d.textureScale = r->material->textureScale;
            d.lit = r->material->lit;
            d.specular = r->material->specular;
            d.blend = r->material->blend;
        }
        f.meshes.push_back(std::move(d));
    }
    // One batch per blend mode and texture keeps draw calls few.
    std::map<std::pair<int, std::string>, size_t> batchOf;
    // The map holds indices because growing the batch list can move the batches. For the same
    // reason a returned reference is good only until the next call.
    auto batchFor = [&](const ParticleParams& p) -> std::vector<PackedParticle>& {
        auto key = std::make_pair(int(p.blend), p.texture);
        auto it = batchOf.find(key);
        if (it == batchOf.end()) {
            it = batchOf.emplace(key, f.particles.size()).first;
            ParticleBatch b;
            b.blend = p.blend;
            b.texture = p.texture;
            b.colorScale = ParticleSim::colorScale(p);
            f.particles.push_back(std::move(b));
        }
        return f.particles[it->second].particles;
    };
    // Only emitters with something alive can have particles to draw.
    w.liveEmitters().walk([&](Component& c) {
        // Unchecked cast: the list may hold nothing but particle systems.
        auto* ps = static_cast<ParticleSystem*>(&c);
        if (!w.resolve(ps->object().id()) || !ps->object().activeInHierarchy()) return;
        // Testing the count first avoids opening an empty batch.
        if (ps->sim().count() > 0) ps->collect(batchFor(ps->params));
        ps->forEachSub([&](const ParticleParams& p, const ParticleSim& sim) {
            sim.collect(p, Mat4::identity(), batchFor(p));
        });
    });
    return f;
}

}  // namespace eng
