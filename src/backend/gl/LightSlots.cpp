// LightSlots: choosing the frame's lights and lighting smoke puffs with them.
#include "backend/gl/LightSlots.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace backend {

namespace {

// Most of the light a puff catches scatters towards the eye whatever side it comes
// from, so a flash inside a cloud makes all of it glow; the rest favours the lit side.
constexpr float kIsotropic = 0.75f;

float scatter(float facing) {
    // facing is the cosine between the directions from the puff to the eye and to the light. It
    // gives 1 at facing 1, 0.75 at 0 and 0.5 at -1, so a puff lit from behind still shows half the
    // light.
    return kIsotropic + (1 - kIsotropic) * facing;
}

// One measure serves both to drop dark lights and to rank the rest, so a saturated red counts as
// much as a white of the same peak.
float strength(const eng::LightInfo& l) {
    return l.intensity * std::max({l.color.r, l.color.g, l.color.b});
}

float smoothstep(float e0, float e1, float x) {
    float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

}  // namespace

LightSlots LightSlots::fromFrame(const eng::RenderFrame& f, int maxPoint) {
    // The clamp comes before the conversion: a negative maxPoint becomes 0 instead of a huge
    // unsigned number, and one above kMaxPoint cannot overrun the slot arrays.
    const size_t cap = size_t(std::clamp(maxPoint, 0, kMaxPoint));
    LightSlots s;
    s.ambient = f.ambient;
    s.camera = f.cameraPosition;
    std::vector<size_t> points;
    for (size_t i = 0; i < f.lights.size(); ++i) {
        const eng::LightInfo& l = f.lights[i];
        // Written as a negated test so that a NaN strength is dropped too, along with zero and
        // negative ones.
        if (!(strength(l) > 0)) continue;
        if (l.type != eng::LightInfo::Type::Directional) {
            points.push_back(i);
            continue;
        }
        // Directional lights are not ranked: the first ones in frame order fill the slots.
        if (s.dirCount == kMaxDirectional) continue;
        float* d = &s.dirDir[s.dirCount * 3];
        d[0] = l.direction.x, d[1] = l.direction.y, d[2] = l.direction.z;
        float* c = &s.dirColor[s.dirCount * 3];
        c[0] = l.color.r * l.intensity, c[1] = l.color.g * l.intensity, c[2] = l.color.b * l.intensity;
        // Negated because direction says where the light shines, while scatter needs the way back
        // to it.
        s.towardsDir_[s.dirCount] = (-l.direction).normalized();
        ++s.dirCount;
    }
    // Ranks, cuts, then sorts the indices to restore frame order. With strengths 3, 1, 5 and a cap
    // of 2, the ranking is 2, 0, 1, the cut leaves 2, 0 and the last sort gives 0, 2.
    if (points.size() > cap) {
        std::stable_sort(points.begin(), points.end(),
                         [&](size_t a, size_t b) { return strength(f.lights[a]) > strength(f.lights[b]); });
        points.resize(cap);
        std::sort(points.begin(), points.end());
    }
    for (size_t i : points) {
        const eng::LightInfo& l = f.lights[i];
        const int k = s.pointCount++;
        float* p = &s.pointPos[k * 4];
        p[0] = l.position.x, p[1] = l.position.y, p[2] = l.position.z, p[3] = l.range;
        float* c = &s.pointColor[k * 3];
        c[0] = l.color.r * l.intensity, c[1] = l.color.g * l.intensity, c[2] = l.color.b * l.intensity;
        float* d = &s.pointSpot[k * 4];
        d[0] = l.direction.x, d[1] = l.direction.y, d[2] = l.direction.z;
        // spotAngle is the full angle in degrees, so 90 gives cos 45, about 0.707. No cosine
        // reaches -2, which therefore marks a point light.
        d[3] = l.type == eng::LightInfo::Type::Spot ? std::cos(l.spotAngle * 0.5f * 3.14159265f / 180.0f) : -2.0f;
        s.spotAxis_[k] = l.direction.normalized();
    }
    return s;
}

eng::Vec3 LightSlots::smokeLight(const eng::Vec3& p, float radius) const {
    eng::Vec3 toEye = camera - p;
    float eyeDist = toEye.length();
    // With the eye at the puff's centre there is no direction to it; the zero vector makes every
    // facing 0 and scatter a plain 0.75.
    eng::Vec3 v = eyeDist > 1e-4f ? toEye * (1 / eyeDist) : eng::Vec3{0, 0, 0};
    eng::Vec3 sum{ambient.r, ambient.g, ambient.b};
    for (int i = 0; i < dirCount; ++i) {
        float k = scatter(eng::dot(v, towardsDir_[i]));
        sum += eng::Vec3{dirColor[i * 3], dirColor[i * 3 + 1], dirColor[i * 3 + 2]} * k;
    }
    for (int i = 0; i < pointCount; ++i) {
        const float* q = &pointPos[i * 4];
        eng::Vec3 toLight = eng::Vec3{q[0], q[1], q[2]} - p;
        const float range = std::max(q[3], 1e-4f);
        if (toLight.sqrLength() >= range * range) continue;  // out of reach: most puffs of a show
        float dist = std::max(toLight.length(), 1e-4f);
        eng::Vec3 l = toLight * (1 / dist);
        float x = dist / range;
        // Squared again below, this fades smoothly to 0 at the range: halfway out it is 0.75, then
        // 0.5625.
        float att = std::clamp(1 - x * x, 0.0f, 1.0f);
        att *= att;
        const float cone = pointSpot[i * 4 + 3];
        // The negated dot product is the cosine between the spot's axis and the ray to the puff.
        // For a cone cosine of 0.5 the light is 0 at the edge, half at 0.5625 and full from 0.625
        // inwards.
        if (cone >= -1) att *= smoothstep(cone, cone + (1 - cone) * 0.25f, -eng::dot(l, spotAxis_[i]));
        if (att <= 0) continue;
        // A light within the puff's own radius comes from no side in particular.
        float facing = eng::dot(v, l) * std::clamp(dist / std::max(radius, 1e-4f), 0.0f, 1.0f);
        sum += eng::Vec3{pointColor[i * 3], pointColor[i * 3 + 1], pointColor[i * 3 + 2]} * (att * scatter(facing));
    }
    return sum;
}

}  // namespace backend
