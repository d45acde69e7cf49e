// GLSL sources of the renderer's programs, without their #version line: linkProgram
// puts the target's header first (GLSL 3.30 core, or ES 3.00 in the browser). Private
// to GlRenderer.cpp.
//
// Written for a software rasteriser as much as for a GPU: the per-pixel stages do
// as little as they can (the sky's colour and the stars' twinkle are worked out per
// vertex; particles carry their colour in bytes), since on llvmpipe the fragment
// stage is what a frame pays for.
#pragma once

namespace backend::shaders {

// The sky dome: unit directions round the viewer, drawn with the rotation-only view
// so the sky depends on where the camera looks, never where it stands, and placed on
// the far plane. The gradient is evaluated per vertex; its rings are dense near the
// horizon where the colour changes fastest.
inline const char* kSkyVertex = R"(
layout(location = 0) in vec3 aDir;
uniform mat4 uViewProj;  // projection times the rotation-only view
uniform int uNight;
out vec3 vColor;
void main() {
    vec3 d = normalize(aDir);
    float up = clamp(d.y, 0.0, 1.0);
    // Below the horizon the haze darkens from the horizon's own colour, with no step:
    // wherever the far ground or the hills leave a gap, it meets their fogged colour.
    vec3 zenith, horizon, below;
    float curve;
    if (uNight != 0) {
        zenith = vec3(0.004, 0.007, 0.026);
        horizon = vec3(0.04, 0.055, 0.12);
        below = vec3(0.008, 0.009, 0.014);
        curve = 0.45;
    } else {
        zenith = vec3(0.16, 0.38, 0.82);
        horizon = vec3(0.72, 0.83, 0.95);
        below = vec3(0.52, 0.58, 0.62);
        curve = 0.55;
    }
    vec3 col = d.y < 0.0 ? mix(horizon, below, smoothstep(0.0, 0.25, -d.y)) : mix(horizon, zenith, pow(up, curve));
    vColor = col;
    gl_Position = (uViewProj * vec4(d, 1.0)).xyww;
}
)";

inline const char* kSkyFragment = R"(
in vec3 vColor;
out vec4 fragColor;
void main() { fragColor = vec4(vColor, 1.0); }
)";

// Stars as points fixed in world directions: xyz direction, w a hashed magnitude in
// [0, 1) that sets brightness, size, tint and twinkle. One more point, w = 2, is the
// moon: a steady disc where the night's main light comes from, bright enough to glow.
inline const char* kStarVertex = R"(
layout(location = 0) in vec4 aStar;
uniform mat4 uViewProj;
uniform float uTime;
uniform float uPointScale;  // target pixels per output pixel
uniform vec4 uMoon;         // xyz towards the moon, w its radius in target pixels
out vec3 vColor;
out float vRadius;
out float vMoon;
void main() {
    vec3 d = aStar.xyz;
    float mag = aStar.w;
    vMoon = mag > 1.5 ? 1.0 : 0.0;
    if (vMoon > 0.5) {
        d = uMoon.xyz;
        vColor = vec3(1.45, 1.4, 1.3) * smoothstep(-0.02, 0.04, d.y);
        vRadius = uMoon.w;
    } else {
        float seed = fract(mag * 7919.0);
        float bright = 0.25 + 0.75 * pow(mag, 5.0);
        float twinkle = 0.7 + 0.3 * sin(uTime * (1.3 + 3.5 * seed) + 6.2832 * fract(seed * 31.0));
        vec3 tint = mix(vec3(0.72, 0.82, 1.0), vec3(1.0, 0.88, 0.72), fract(seed * 97.0));
        vColor = tint * bright * twinkle * smoothstep(-0.01, 0.18, d.y);
        vRadius = (0.9 + 1.1 * pow(mag, 4.0)) * uPointScale;
    }
    gl_PointSize = max(1.0, 2.0 * vRadius + 1.0);
    gl_Position = (uViewProj * vec4(d, 1.0)).xyww;
}
)";

inline const char* kStarFragment = R"(
in vec3 vColor;
in float vRadius;
in float vMoon;
out vec4 fragColor;
void main() {
    vec2 p = (gl_PointCoord - 0.5) * (2.0 * vRadius + 1.0);
    float star = exp(-dot(p, p) / max(vRadius * vRadius * 0.5, 0.25));
    // The moon's disc, a little darker towards its rim.
    float r = length(p) / max(vRadius, 1.0);
    float moon = smoothstep(1.0, 1.0 - 2.0 / max(vRadius, 1.0), r) * (1.0 - 0.25 * r * r);
    fragColor = vec4(vColor * mix(star, moon, vMoon), 0.0);
}
)";

// Meshes are instanced: each instance brings its model and normal matrices, colour
// and uv transform, so one draw covers every mesh of one shape and material.
// Directional diffuse light is worked out per vertex, for both faces (the fragment
// stage picks the one it sees): it is exact on the flat ground and smooth enough on
// the round tubes. The pixels keep the highlights of shiny materials and the few point
// lights of the quality's cap; rough ones (the ground) skip every highlight.
inline const char* kMeshVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in mat4 iModel;      // 3..6
layout(location = 7) in vec3 iNormal0;    // normal matrix columns
layout(location = 8) in vec3 iNormal1;
layout(location = 9) in vec3 iNormal2;
layout(location = 10) in vec4 iColor;
layout(location = 11) in vec4 iUvTransform;  // xy scale, zw offset
uniform mat4 uViewProj;
uniform vec3 uAmbient;
uniform vec3 uCameraPos;
uniform int uDirCount;
uniform vec3 uDirDir[4];     // where each light shines
uniform vec3 uDirColor[4];   // colour times intensity
out vec3 vWorldPos;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
out vec3 vFront;  // ambient and directional diffuse on the front face
out vec3 vBack;   // the same on the back face
void main() {
    vec4 w = iModel * vec4(aPos, 1.0);
    vWorldPos = w.xyz;
    vNormal = mat3(iNormal0, iNormal1, iNormal2) * aNormal;
    vUv = aUv * iUvTransform.xy + iUvTransform.zw;
    vColor = iColor;
    vec3 n = normalize(vNormal);
    vec3 front = uAmbient, back = uAmbient;
    for (int i = 0; i < uDirCount; ++i) {
        float ndl = dot(n, -normalize(uDirDir[i]));
        front += uDirColor[i] * max(ndl, 0.0);
        back += uDirColor[i] * max(-ndl, 0.0);
    }
    vFront = front;
    vBack = back;
    gl_Position = uViewProj * w;
}
)";

// Compiled once per look it is used with: LIT, SHINY, POINTS (the point and spot
// lights of the frame, rounded up to 0, 1, 2, 4 or 8) and TEXTURED (0: plain colour,
// no texture read) are defined before it. On a
// software rasteriser every branch and loop runs for every pixel under a mask, taken
// or not, so a rough surface lit by no point light costs a texture read and the fog.
inline const char* kMeshFragment = R"(
in vec3 vWorldPos;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
in vec3 vFront;
in vec3 vBack;
out vec4 fragColor;
uniform sampler2D uTex;
uniform int uAdditive;
uniform vec3 uCameraPos;
uniform int uDirCount;
uniform vec3 uDirDir[4];
uniform vec3 uDirColor[4];
uniform vec4 uPointPos[8];   // xyz position, w range
uniform vec3 uPointColor[8];  // as surfaces take it (GlRenderer: kPoolSaturation)
uniform vec4 uPointSpot[8];   // xyz unit direction, w cosine of the half angle (-2 for a point light)
uniform float uSpecular;
uniform vec3 uFogColor;     // the sky's horizon colour
uniform float uFogDensity;  // per metre
const float kShininess = 32.0;

void main() {
#if TEXTURED
    vec4 albedo = vColor * texture(uTex, vUv);
#else
    vec4 albedo = vColor;
#endif
    vec3 rgb = albedo.rgb;
#if LIT
    vec3 diffuse = gl_FrontFacing ? vFront : vBack;
#if SHINY || POINTS > 0
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
#endif
#if SHINY
    vec3 v = normalize(uCameraPos - vWorldPos), shine = vec3(0.0);
    for (int i = 0; i < uDirCount; ++i) {
        vec3 l = -normalize(uDirDir[i]);
        if (dot(n, l) > 0.0) shine += uDirColor[i] * pow(max(dot(n, normalize(l + v)), 0.0), kShininess);
    }
#endif
#if POINTS > 0
    for (int i = 0; i < POINTS; ++i) {
        vec3 toLight = uPointPos[i].xyz - vWorldPos;
        float dist = max(length(toLight), 1e-4);
        vec3 l = toLight / dist;
        float x = dist / max(uPointPos[i].w, 1e-4);
        float att = clamp(1.0 - x * x, 0.0, 1.0);
        att *= att;
        // A point light comes as a cone wider than every direction: no branch to run.
        att *= smoothstep(uPointSpot[i].w, mix(uPointSpot[i].w, 1.0, 0.25), dot(-l, uPointSpot[i].xyz));
        float ndl = max(dot(n, l), 0.0);
        vec3 c = uPointColor[i];
        diffuse += c * (ndl * att);
#if SHINY
        if (ndl > 0.0) shine += c * (att * pow(max(dot(n, normalize(l + v)), 0.0), kShininess));
#endif
    }
#endif
    rgb = albedo.rgb * diffuse;
#if SHINY
    rgb += shine * uSpecular;
#endif
#endif
    // Air between the eye and the surface: far ground fades into the horizon, so the
    // stage has no hard edge against the sky; the fireworks near the camera keep their
    // colour. Additive surfaces fade out instead.
    float fog = 1.0 - exp(-uFogDensity * max(distance(uCameraPos, vWorldPos) - 25.0, 0.0));
    fragColor = uAdditive != 0 ? vec4(rgb * albedo.a * (1.0 - fog), 0.0) : vec4(mix(rgb, uFogColor, fog), albedo.a);
}
)";

// One instance per particle, 20 bytes each; the four corners of the quad come from
// gl_VertexID. Rotation and texture layer share 16 bits: the low 12 the angle, the
// high 4 the layer of the particle texture array. Built with POINTS defined, one point
// a particle instead, for additive sprites a few pixels wide: on a software rasteriser
// a quad's four vertices and two triangles cost far more than its pixels do. Points
// keep no angle; at that size it does not show.
inline const char* kParticleVertex = R"(
layout(location = 0) in vec3 iPos;
layout(location = 1) in float iSize;      // side length, half float
layout(location = 2) in uint iRotLayer;
layout(location = 3) in vec4 iColor;      // bytes, normalised
uniform mat4 uView;
uniform mat4 uProjection;
uniform float uHot[16];                   // white-hot core strength per layer
uniform float uFlicker[16];               // depth of the per-particle flicker per layer
uniform float uTime;
#ifdef POINTS
uniform float uPixels;                    // target pixels a unit of size spans at depth 1
uniform vec2 uGain;
uniform float uCover;
uniform vec2 uTargetSize;                 // pixels
flat out vec4 vColor;                     // colour with its alpha and gain; coverage
flat out vec4 vSprite;                    // centre (pixels), white core with its gain, layer + mip level / 16
#else
out vec3 vUv;
flat out vec4 vColor;
flat out float vHot;
#endif
void main() {
    uint layer = iRotLayer >> 12;
    vec4 viewPos = uView * vec4(iPos, 1.0);
#ifdef POINTS
    gl_Position = uProjection * viewPos;
    // Under a pixel the point stays one pixel and dims by its share of it, where a quad
    // would come and go with the pixel centres it happens to cover.
    float px = iSize * uPixels / max(gl_Position.w, 1e-6);
    gl_PointSize = max(px, 1.0);
    float energy = min(px * px, 1.0);
    uint id = uint(gl_VertexID) * 2654435769u;
#else
    float angle = float(iRotLayer & 4095u) * (6.2831853 / 4096.0);
    float c = cos(angle), s = sin(angle);
    vec2 corner = vec2((gl_VertexID & 1) != 0 ? 0.5 : -0.5, (gl_VertexID & 2) != 0 ? 0.5 : -0.5);
    viewPos.xy += mat2(c, s, -s, c) * corner * iSize;
    gl_Position = uProjection * viewPos;
    vUv = vec3(corner + 0.5, float(layer));
    uint id = uint(gl_InstanceID) * 2654435769u;
#endif
    vec4 color = iColor;
    float hot = uHot[layer] * iColor.a;
    if (uFlicker[layer] > 0.0) {
        // A hash of the particle's place in the draw and a 40 Hz beat shifted per particle.
        uint h = id ^ uint(uTime * 40.0 + float(id >> 26));
        h = (h ^ (h >> 15)) * 2246822519u;
        h = (h ^ (h >> 13)) * 3266489917u;
        float r = float((h ^ (h >> 16)) & 1023u) / 1023.0;
        float pop = r > 0.6 ? 1.0 + 4.0 * (r - 0.6) : 0.1;
        float k = mix(1.0, pop, uFlicker[layer]);
        color.rgb *= k;
        hot *= k;
    }
#ifdef POINTS
    // The quad's additive terms worked out once a sprite, and the mip level its pixels
    // would sample. The texture coordinates come from the pixel and the centre, not
    // gl_PointCoord: the rasteriser sets up every input of every point, one fewer helps.
    vColor = vec4(color.rgb * (color.a * uGain.x * energy), color.a * uCover * energy);
    vec2 centre = (gl_Position.xy / gl_Position.w * 0.5 + 0.5) * uTargetSize;
    vSprite = vec4(centre, hot * uGain.y * energy, float(layer) + min(max(0.0, log2(128.0 / gl_PointSize)), 7.0) / 16.0);
#else
    vColor = color;
    vHot = hot;
#endif
}
)";

inline const char* kParticleFragment = R"(
uniform sampler2DArray uTex;
out vec4 fragColor;
#ifdef POINTS
flat in vec4 vColor;
flat in vec4 vSprite;
void main() {
    float layer = floor(vSprite.w), lod = (vSprite.w - layer) * 16.0;
    vec2 uv = (gl_FragCoord.xy - vSprite.xy) * (exp2(lod) * (1.0 / 128.0)) + 0.5;
    vec4 t = textureLod(uTex, vec3(uv, layer), lod);
    float core = t.a * t.a;
    fragColor = vec4(vColor.rgb * t.rgb * t.a + vec3(vSprite.z * core * core), vColor.a * t.a);
}
#else
in vec3 vUv;
flat in vec4 vColor;
flat in float vHot;
uniform int uAdditive;
uniform vec2 uGain;   // additive sprites' colour and white core: above 1 into a float target, so they bloom
uniform float uCover; // share of what is behind an additive sprite it covers: 0 at night (pure light)
void main() {
    vec4 t = texture(uTex, vUv);
    if (uAdditive != 0) {
        float a = t.a * vColor.a;
        float core = t.a * t.a;
        fragColor = vec4(vColor.rgb * t.rgb * (a * uGain.x) + vec3(vHot * core * core * uGain.y), a * uCover);
    } else {
        fragColor = vec4(vColor.rgb * t.rgb, vColor.a * t.a);
    }
}
#endif
)";

// Smoke drawn into a smaller target of its own (premultiplied colour, coverage in
// alpha) laid over the scene: one triangle over the whole target, sampled bilinear.
inline const char* kSmokeCompositeVertex = R"(
out vec2 vUv;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vUv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

inline const char* kSmokeCompositeFragment = R"(
in vec2 vUv;
out vec4 fragColor;
uniform sampler2D uSmoke;
void main() { fragColor = texture(uSmoke, vUv); }
)";

}  // namespace backend::shaders
