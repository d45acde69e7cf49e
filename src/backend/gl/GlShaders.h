// GLSL 3.30 core sources of the renderer's three programs. Private to GlRenderer.cpp.
#pragma once

namespace backend::shaders {

// A fullscreen triangle from gl_VertexID; no vertex buffer.
inline const char* kSkyVertex = R"(#version 330 core
out vec2 vNdc;
void main() {
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    vNdc = p;
    gl_Position = vec4(p, 0.0, 1.0);
}
)";

// Ray direction from the inverse of projection times the rotation-only view, so the sky
// depends on where the camera looks, never where it stands. Stars live on a grid laid
// over the six faces of a cube around the viewer: each cell may hold one star at a
// hashed place, size and brightness, so a star stays fixed in its world direction.
inline const char* kSkyFragment = R"(#version 330 core
in vec2 vNdc;
out vec4 fragColor;
uniform mat4 uInvViewProj;
uniform int uNight;
uniform float uTime;
uniform float uPixelAngle;  // radians one pixel spans, vertically

uint hash(uint x) {
    x ^= x >> 16; x *= 0x7feb352dU; x ^= x >> 15; x *= 0x846ca68bU; x ^= x >> 16;
    return x;
}
float h01(uint x) { return float(hash(x) >> 8) * (1.0 / 16777216.0); }

vec3 rayDir() {
    vec4 a = uInvViewProj * vec4(vNdc, -1.0, 1.0);
    vec4 b = uInvViewProj * vec4(vNdc, 1.0, 1.0);
    return normalize(b.xyz / b.w - a.xyz / a.w);
}

vec3 stars(vec3 d) {
    vec3 a = abs(d);
    uint face; vec2 uv; float major;
    if (a.x >= a.y && a.x >= a.z) { face = d.x > 0.0 ? 0u : 1u; uv = d.zy / a.x; major = a.x; }
    else if (a.y >= a.z)          { face = d.y > 0.0 ? 2u : 3u; uv = d.xz / a.y; major = a.y; }
    else                          { face = d.z > 0.0 ? 4u : 5u; uv = d.xy / a.z; major = a.z; }
    const float N = 64.0;
    vec2 g = clamp((uv * 0.5 + 0.5) * N, 0.0, N - 0.001);
    vec2 cell = floor(g);
    uint id = hash(uint(cell.x) + 64u * (uint(cell.y) + 64u * face) + 0x9e3779b9u);
    // A cell near a face's corner covers less sky (solid angle ~ major^3): fewer stars
    // there keep the density even, with no cube showing through.
    if (h01(id) > 0.2 * major * major * major) return vec3(0.0);
    vec2 at = cell + 0.2 + 0.6 * vec2(h01(id + 1u), h01(id + 2u));
    float mag = h01(id + 3u);
    float bright = 0.18 + 0.82 * pow(mag, 6.0);
    float radiusPx = 0.65 + 0.75 * pow(mag, 4.0);
    // Cell units per pixel: uv changes by about 1 / major^2 per radian off the face axis.
    float cellsPerPx = uPixelAngle / (major * major) * N * 0.5;
    float dPx = length(g - at) / cellsPerPx;
    float twinkle = 0.7 + 0.3 * sin(uTime * (1.3 + 3.5 * h01(id + 4u)) + 6.2832 * h01(id + 5u));
    vec3 tint = mix(vec3(0.72, 0.82, 1.0), vec3(1.0, 0.88, 0.72), h01(id + 6u));
    return tint * bright * twinkle * exp(-dPx * dPx / (radiusPx * radiusPx));
}

void main() {
    vec3 d = rayDir();
    float up = clamp(d.y, 0.0, 1.0);
    vec3 col;
    if (uNight != 0) {
        vec3 zenith = vec3(0.004, 0.007, 0.026), horizon = vec3(0.04, 0.055, 0.12);
        col = mix(horizon, zenith, pow(up, 0.45));
        if (d.y < 0.0) col = mix(horizon * 0.5, vec3(0.008, 0.009, 0.014), clamp(-d.y * 5.0, 0.0, 1.0));
        col += stars(d) * smoothstep(-0.01, 0.18, d.y);
    } else {
        vec3 zenith = vec3(0.30, 0.52, 0.86), horizon = vec3(0.76, 0.85, 0.95);
        col = mix(horizon, zenith, pow(up, 0.6));
        if (d.y < 0.0) col = mix(horizon * 0.8, vec3(0.45, 0.5, 0.5), clamp(-d.y * 5.0, 0.0, 1.0));
    }
    // Half a step of ordered noise: dark gradients would show bands in 8 bits.
    uvec2 p = uvec2(gl_FragCoord.xy);
    col += (h01(p.x * 73856093u ^ p.y * 19349663u) - 0.5) / 255.0;
    fragColor = vec4(col, 1.0);
}
)";

inline const char* kMeshVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uModel;
uniform mat3 uNormalMatrix;
uniform mat4 uViewProj;
uniform vec4 uUvTransform;  // xy scale, zw offset
out vec3 vWorldPos;
out vec3 vNormal;
out vec2 vUv;
void main() {
    vec4 w = uModel * vec4(aPos, 1.0);
    vWorldPos = w.xyz;
    vNormal = uNormalMatrix * aNormal;
    vUv = aUv * uUvTransform.xy + uUvTransform.zw;
    gl_Position = uViewProj * w;
}
)";

inline const char* kMeshFragment = R"(#version 330 core
in vec3 vWorldPos;
in vec3 vNormal;
in vec2 vUv;
out vec4 fragColor;
uniform sampler2D uTex;
uniform vec4 uColor;
uniform int uLit;
uniform int uAdditive;
uniform vec3 uAmbient;
uniform vec3 uCameraPos;
uniform int uDirCount;
uniform vec3 uDirDir[4];     // where each light shines
uniform vec3 uDirColor[4];   // colour times intensity
uniform int uPointCount;
uniform vec4 uPointPos[8];   // xyz position, w range
uniform vec3 uPointColor[8];
uniform vec4 uPointSpot[8];  // xyz direction, w cosine of the half angle; w < -1: a point light
uniform float uSpecular;
const float kShininess = 32.0;

void main() {
    vec4 albedo = uColor * texture(uTex, vUv);
    vec3 rgb = albedo.rgb;
    if (uLit != 0) {
        vec3 n = normalize(vNormal);
        if (!gl_FrontFacing) n = -n;
        vec3 v = normalize(uCameraPos - vWorldPos);
        vec3 diffuse = uAmbient, shine = vec3(0.0);
        for (int i = 0; i < uDirCount; ++i) {
            vec3 l = -normalize(uDirDir[i]);
            float ndl = max(dot(n, l), 0.0);
            diffuse += uDirColor[i] * ndl;
            if (ndl > 0.0) shine += uDirColor[i] * pow(max(dot(n, normalize(l + v)), 0.0), kShininess);
        }
        for (int i = 0; i < uPointCount; ++i) {
            vec3 toLight = uPointPos[i].xyz - vWorldPos;
            float dist = max(length(toLight), 1e-4);
            vec3 l = toLight / dist;
            float x = dist / max(uPointPos[i].w, 1e-4);
            float att = clamp(1.0 - x * x, 0.0, 1.0);
            att *= att;
            if (uPointSpot[i].w >= -1.0) {
                float c = dot(-l, normalize(uPointSpot[i].xyz));
                att *= smoothstep(uPointSpot[i].w, mix(uPointSpot[i].w, 1.0, 0.25), c);
            }
            float ndl = max(dot(n, l), 0.0);
            diffuse += uPointColor[i] * (ndl * att);
            if (ndl > 0.0) shine += uPointColor[i] * (att * pow(max(dot(n, normalize(l + v)), 0.0), kShininess));
        }
        rgb = albedo.rgb * diffuse + shine * uSpecular;
    }
    fragColor = uAdditive != 0 ? vec4(rgb * albedo.a, 0.0) : vec4(rgb, albedo.a);
}
)";

// One instance per particle; the four corners of the quad come from gl_VertexID.
inline const char* kParticleVertex = R"(#version 330 core
layout(location = 0) in vec4 iPosSize;   // xyz world position, w side length
layout(location = 1) in vec4 iColor;
layout(location = 2) in float iRotation; // radians, counter-clockwise on screen
uniform mat4 uView;
uniform mat4 uProjection;
out vec2 vUv;
out vec4 vColor;
void main() {
    vec2 corner = vec2((gl_VertexID & 1) != 0 ? 0.5 : -0.5, (gl_VertexID & 2) != 0 ? 0.5 : -0.5);
    float c = cos(iRotation), s = sin(iRotation);
    vec2 offset = mat2(c, s, -s, c) * corner * iPosSize.w;
    vec4 viewPos = uView * vec4(iPosSize.xyz, 1.0);
    viewPos.xy += offset;
    gl_Position = uProjection * viewPos;
    vUv = corner + 0.5;
    vColor = iColor;
}
)";

inline const char* kParticleFragment = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
out vec4 fragColor;
uniform sampler2D uTex;
uniform int uUseTex;
uniform int uAdditive;
uniform float uHot;  // white-hot core strength
void main() {
    vec4 t;
    if (uUseTex != 0) {
        t = texture(uTex, vUv);
    } else {
        float r = clamp(1.0 - length(vUv - 0.5) * 2.0, 0.0, 1.0);
        t = vec4(1.0, 1.0, 1.0, r * r);
    }
    if (uAdditive != 0) {
        float a = t.a * vColor.a;
        float core = t.a * t.a;
        fragColor = vec4(vColor.rgb * t.rgb * a + vec3(uHot * core * core * vColor.a), 0.0);
    } else {
        fragColor = vec4(vColor.rgb * t.rgb, vColor.a * t.a);
    }
}
)";

}  // namespace backend::shaders
