// GlRenderer: programs, uploads by name, the frame's own targets and its passes.
#include "backend/gl/GlRenderer.h"

#include "backend/gl/GlApi.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "backend/gl/GlProgram.h"
#include "backend/gl/GlShaders.h"
#include "engine/assets/MeshLibrary.h"
#include "engine/assets/TextureLibrary.h"
#include "engine/math/Mathf.h"
#include "engine/math/Random.h"
#ifdef __EMSCRIPTEN__
#include "backend/web/WebPlatform.h"
#endif

namespace backend {
namespace {

constexpr int kMaxDirectional = LightSlots::kMaxDirectional;
constexpr int kMaxPoint = LightSlots::kMaxPoint;
constexpr int kLayerSize = 128;  // texels of a particle texture array layer; the point shader counts its mip levels from 128
constexpr int kMaxLayers = 16;   // 4 bits of a particle's rotation word
// Sprites up to this many target pixels across are drawn as points: on a software
// rasteriser a quad's four vertices and two triangles cost far more than its few
// pixels. A point leaves the frame whole once its centre does, which at this size
// does not show.
constexpr float kPointSpriteMax = 8;
constexpr int kStars = 2900;
constexpr float kShinyAbove = 0.05f;  // highlight strengths up to this draw rough
constexpr float kPoolSaturation = 0.4f;  // share of a point light's own colour that surfaces keep
constexpr float kDayPoolGain = 0.3f;     // by day the sun outshines a burst's light on the ground

// A particle as the GPU takes it; the simulation writes it in this form.
using eng::PackedParticle;

// Per mesh instance: model matrix, normal matrix columns, colour, uv transform.
constexpr int kInstanceFloats = 16 + 9 + 4 + 4;

// Plain arithmetic, no library rounding.
uint8_t toByte(float v) {
    v = v > 0 ? (v < 1 ? v : 1) : 0;  // NaN is 0
    return uint8_t(v * 255.0f + 0.5f);
}

/// Depth in front of the camera (view space z; the camera looks along +z).
float viewDepth(const eng::Mat4& view, const eng::Vec3& p) {
    return view.at(2, 0) * p.x + view.at(2, 1) * p.y + view.at(2, 2) * p.z + view.at(2, 3);
}

float det3(const eng::Mat4& m) {
    return m.at(0, 0) * (m.at(1, 1) * m.at(2, 2) - m.at(1, 2) * m.at(2, 1)) -
           m.at(0, 1) * (m.at(1, 0) * m.at(2, 2) - m.at(1, 2) * m.at(2, 0)) +
           m.at(0, 2) * (m.at(1, 0) * m.at(2, 1) - m.at(1, 1) * m.at(2, 0));
}

/// Column-major inverse transpose of the upper 3x3, for normals under non-uniform scale.
void normalMatrix(const eng::Mat4& model, float out[9]) {
    eng::Mat4 inv = model.inverse();
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) out[c * 3 + r] = inv.at(c, r);
}


/// A layer of the particle array: the named texture resampled (bilinear, clamped).
void resampleLayer(const eng::TextureData& d, uint8_t* out) {
    for (int y = 0; y < kLayerSize; ++y)
        for (int x = 0; x < kLayerSize; ++x) {
            float u = (float(x) + 0.5f) / kLayerSize * float(d.width) - 0.5f;
            float v = (float(y) + 0.5f) / kLayerSize * float(d.height) - 0.5f;
            int x0 = int(std::floor(u)), y0 = int(std::floor(v));
            float fx = u - float(x0), fy = v - float(y0);
            auto texel = [&](int tx, int ty, int c) {
                tx = std::clamp(tx, 0, d.width - 1);
                ty = std::clamp(ty, 0, d.height - 1);
                return float(d.rgba[(size_t(ty) * size_t(d.width) + size_t(tx)) * 4 + size_t(c)]);
            };
            for (int c = 0; c < 4; ++c) {
                float a = texel(x0, y0, c) * (1 - fx) + texel(x0 + 1, y0, c) * fx;
                float b = texel(x0, y0 + 1, c) * (1 - fx) + texel(x0 + 1, y0 + 1, c) * fx;
                out[(size_t(y) * kLayerSize + size_t(x)) * 4 + size_t(c)] = uint8_t(std::lround(a * (1 - fy) + b * fy));
            }
        }
}

/// Layer 0: the soft white disc of particles without a texture.
void discLayer(uint8_t* out) {
    for (int y = 0; y < kLayerSize; ++y)
        for (int x = 0; x < kLayerSize; ++x) {
            float u = (float(x) + 0.5f) / kLayerSize - 0.5f, v = (float(y) + 0.5f) / kLayerSize - 0.5f;
            float r = std::clamp(1.0f - std::sqrt(u * u + v * v) * 2.0f, 0.0f, 1.0f);
            uint8_t* p = &out[(size_t(y) * kLayerSize + size_t(x)) * 4];
            p[0] = p[1] = p[2] = 255;
            p[3] = toByte(r * r);
        }
}

/// The next mip level of an RGBA8 image: each texel the rounded mean of the 2 x 2 (at
/// an odd edge, the clamped) texels above it. Made here rather than by
/// glGenerateMipmap, which a software renderer runs through blits whose programs it
/// compiles on first use: some 100 ms before the first frame that has a texture.
std::vector<uint8_t> halve(const uint8_t* src, int w, int h, int& nw, int& nh) {
    nw = std::max(1, w / 2), nh = std::max(1, h / 2);
    std::vector<uint8_t> out(size_t(nw) * size_t(nh) * 4);
    for (int y = 0; y < nh; ++y) {
        const int y0 = std::min(2 * y, h - 1), y1 = std::min(2 * y + 1, h - 1);
        for (int x = 0; x < nw; ++x) {
            const int x0 = std::min(2 * x, w - 1), x1 = std::min(2 * x + 1, w - 1);
            for (int c = 0; c < 4; ++c) {
                auto at = [&](int tx, int ty) { return unsigned(src[(size_t(ty) * size_t(w) + size_t(tx)) * 4 + size_t(c)]); };
                out[(size_t(y) * size_t(nw) + size_t(x)) * 4 + size_t(c)] =
                    uint8_t((at(x0, y0) + at(x1, y0) + at(x0, y1) + at(x1, y1) + 2) / 4);
            }
        }
    }
    return out;
}

/// Uploads a whole mip chain of `layers` RGBA8 images of w x h laid one after another
/// (GL_TEXTURE_2D with one layer, else GL_TEXTURE_2D_ARRAY); `pixels` is level 0.
void uploadWithMips(GLenum target, int w, int h, int layers, const uint8_t* pixels) {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    std::vector<uint8_t> next;
    for (int level = 0;; ++level) {
        if (target == GL_TEXTURE_2D)
            glTexImage2D(target, level, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        else
            glTexImage3D(target, level, GL_RGBA8, w, h, layers, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        if (w == 1 && h == 1) return;
        std::vector<uint8_t> smaller;
        int nw = 0, nh = 0;
        for (int i = 0; i < layers; ++i) {
            std::vector<uint8_t> l = halve(pixels + size_t(w) * size_t(h) * 4 * size_t(i), w, h, nw, nh);
            smaller.insert(smaller.end(), l.begin(), l.end());
        }
        next = std::move(smaller);
        pixels = next.data();
        w = nw, h = nh;
    }
}

// WebGL 2 always takes point sizes from the shader and has no switch for it.
void programPointSize(bool on) {
#ifdef __EMSCRIPTEN__
    (void)on;
#else
    if (on) glEnable(GL_PROGRAM_POINT_SIZE);
    else glDisable(GL_PROGRAM_POINT_SIZE);
#endif
}

float layerHot(const std::string& name) {
    if (name == "spark") return 0.7f;
    return name == "crackle" ? 0.35f : 0.0f;
}
// Crackle pops flicker, each on its own beat: most frames a faint spark, some a flash.
float layerFlicker(const std::string& name) { return name == "crackle" ? 1.0f : 0.0f; }

// How additive sprites are drawn. Into half floats they shine brighter than their byte
// colours, so the tone curve burns them white at the core and the glow picks them up.
// By day a bright sky would wash them out to white: they shine less and cover part of
// what is behind them, so their colour reads against the sky.
struct SpriteLook {
    float gain, coreGain, cover;
};
SpriteLook spriteLook(const eng::RenderFrame& f, bool floatTarget) {
    if (!f.nightSky) return {floatTarget ? 1.3f : 1.0f, 1.0f, 1.0f};
    return {floatTarget ? 1.8f : 1.0f, floatTarget ? 7.0f : 1.0f, 0.0f};
}

// Night: sparks on a dark sky glow widely. Day: only what outshines the sky blooms,
// and less of it.
PostLook postLook(const eng::RenderFrame& f) {
    if (f.nightSky) return {1.0f, 0.3f, 1.0f, 1.0f, 1.8f};
    return {1.6f, 0.2f, 0.4f, 1.0f, 1.4f};
}

}  // namespace

int GlRenderer::Program::loc(const char* name) {
    auto it = uniforms.find(name);
    if (it != uniforms.end()) return it->second;
    int l = glGetUniformLocation(id, name);
    uniforms.emplace(name, l);
    return l;
}

void* GlRenderer::StreamBuffer::map(size_t bytes) {
    if (!vbo) glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    if (bytes > capacity) {
        capacity = std::max(bytes, capacity * 2);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(capacity), nullptr, GL_STREAM_DRAW);
    }
#ifdef __EMSCRIPTEN__
    if (staging.size() < bytes) staging.resize(capacity);
    mapped = bytes;
    return staging.data();
#else
    return glMapBufferRange(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT);
#endif
}

void GlRenderer::StreamBuffer::unmap() {
#ifdef __EMSCRIPTEN__
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(mapped), staging.data());
#else
    glUnmapBuffer(GL_ARRAY_BUFFER);
#endif
}

std::unique_ptr<GlRenderer> GlRenderer::create(int w, int h, unsigned framebuffer, std::string* error) {
    std::unique_ptr<GlRenderer> r(new GlRenderer());
    r->setFramebuffer(framebuffer);
    r->resize(w, h);
    if (!r->init(error)) return nullptr;
    return r;
}

bool GlRenderer::init(std::string* error) {
#ifndef __EMSCRIPTEN__  // a WebGL 2 context is all the browser build asks for, and it is had by then
    if (epoxy_gl_version() < 33) {
        if (error) *error = "OpenGL 3.3 is needed, the context gives " + std::to_string(epoxy_gl_version() / 10) +
                            "." + std::to_string(epoxy_gl_version() % 10);
        return false;
    }
#endif
    if (const GLubyte* s = glGetString(GL_RENDERER)) rendererName_ = reinterpret_cast<const char*>(s);
#ifdef __EMSCRIPTEN__
    // WebGL names itself alike everywhere; the browser may name the driver beneath.
    if (std::string driver = web::unmaskedRenderer(); !driver.empty()) rendererName_ = driver;
#endif
    for (const char* soft : {"llvmpipe", "softpipe", "SWR", "Software", "software", "SwiftShader"})
        if (rendererName_.find(soft) != std::string::npos) software_ = true;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples_);
    sky_.id = linkProgram(shaders::kSkyVertex, shaders::kSkyFragment, error);
    star_.id = sky_.id ? linkProgram(shaders::kStarVertex, shaders::kStarFragment, error) : 0;
    // The ground's look: every frame draws it, and a failing compile shows here.
    const bool meshOk = star_.id && meshProgram(true, false, 0, true, error);
    particle_.id = meshOk ? linkProgram(shaders::kParticleVertex, shaders::kParticleFragment, error) : 0;
    if (!particle_.id) return false;
    ui_ = GlUiPass::create(error);
    if (!ui_) return false;
    post_ = GlPost::create(error);
    if (!post_) return false;
    glGenVertexArrays(1, &emptyVao_);
    glGenTextures(1, &whiteTexture_);
    glBindTexture(GL_TEXTURE_2D, whiteTexture_);
    const uint8_t white[4] = {255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
    buildSky();

    // Particles: one VAO over one stream buffer; the attribute offsets move per draw.
    glGenVertexArrays(1, &particleVao_);
    glGenBuffers(1, &particleBuffer_.vbo);
    glBindVertexArray(particleVao_);
    for (GLuint a = 0; a < 4; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
    }
    glGenBuffers(1, &meshInstances_.vbo);
    glGenTextures(1, &particleArray_);
    glBindVertexArray(emptyVao_);

    glUseProgram(particle_.id);
    glUniform1i(particle_.loc("uTex"), 0);
    glUseProgram(0);
    if (GLenum e = glGetError(); e != GL_NO_ERROR) {
        if (error) *error = "GL error " + std::to_string(e) + " while setting up the renderer";
        return false;
    }
    return true;
}

void GlRenderer::buildSky() {
    // Rings from the nadir to the zenith, dense round the horizon.
    const float elevations[] = {-90, -40, -20, -10, -5, -2, 0, 1.5f, 3, 5, 8, 12, 17, 24, 33, 45, 60, 75, 90};
    const int rings = int(std::size(elevations)), segments = 32;
    std::vector<float> v;
    std::vector<uint32_t> idx;
    for (float e : elevations) {
        float el = e * eng::kDeg2Rad;
        for (int s = 0; s <= segments; ++s) {
            float az = float(s) / float(segments) * 2 * eng::kPi;
            v.insert(v.end(), {std::cos(el) * std::cos(az), std::sin(el), std::cos(el) * std::sin(az)});
        }
    }
    for (int r = 0; r + 1 < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            uint32_t a = uint32_t(r * (segments + 1) + s), b = a + uint32_t(segments + 1);
            idx.insert(idx.end(), {a, b, a + 1, a + 1, b, b + 1});
        }
    skyIndexCount_ = int(idx.size());
    glGenVertexArrays(1, &skyVao_);
    glBindVertexArray(skyVao_);
    glGenBuffers(1, &skyVbo_);
    glBindBuffer(GL_ARRAY_BUFFER, skyVbo_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(v.size() * sizeof(float)), v.data(), GL_STATIC_DRAW);
    glGenBuffers(1, &skyIbo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, skyIbo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(idx.size() * sizeof(uint32_t)), idx.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, nullptr);

    // Stars uniform over the sky above the horizon, from a fixed hash: the same sky
    // on every run.
    std::vector<float> stars;
    for (uint32_t i = 0; starCount_ < kStars; ++i) {
        float y = eng::hash01(i * 4 + 0x9e3779b9u) * 2 - 1;
        if (y < -0.02f) continue;
        float phi = eng::hash01(i * 4 + 1) * 2 * eng::kPi;
        float r = std::sqrt(std::max(0.0f, 1 - y * y));
        stars.insert(stars.end(), {r * std::cos(phi), y, r * std::sin(phi), eng::hash01(i * 4 + 2)});
        ++starCount_;
    }
    stars.insert(stars.end(), {0, 1, 0, 2});  // the moon: its direction comes per frame
    glGenVertexArrays(1, &starVao_);
    glBindVertexArray(starVao_);
    glGenBuffers(1, &starVbo_);
    glBindBuffer(GL_ARRAY_BUFFER, starVbo_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(stars.size() * sizeof(float)), stars.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 0, nullptr);
    glBindVertexArray(emptyVao_);
}

GlRenderer::~GlRenderer() {
    ui_.reset();
    post_.reset();
    for (auto& [name, m] : meshes_) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
    }
    for (auto& [name, t] : textures_) glDeleteTextures(1, &t.id);
    for (unsigned b : {skyVbo_, skyIbo_, starVbo_, meshInstances_.vbo, particleBuffer_.vbo})
        if (b) glDeleteBuffers(1, &b);
    for (unsigned a : {skyVao_, starVao_, particleVao_, particlePointVao_, emptyVao_})
        if (a) glDeleteVertexArrays(1, &a);
    if (particleArray_) glDeleteTextures(1, &particleArray_);
    if (whiteTexture_) glDeleteTextures(1, &whiteTexture_);
    for (Program* p : {&sky_, &star_, &particle_, &particlePoints_, &smokeComposite_})
        if (p->id) glDeleteProgram(p->id);
    if (smoke_.fbo) glDeleteFramebuffers(1, &smoke_.fbo);
    if (smoke_.color) glDeleteTextures(1, &smoke_.color);
    if (smoke_.depth) glDeleteRenderbuffers(1, &smoke_.depth);
    for (auto& [key, p] : meshPrograms_)
        if (p.id) glDeleteProgram(p.id);
}

void GlRenderer::resize(int w, int h) {
    width_ = std::max(w, 0);
    height_ = std::max(h, 0);
}

void GlRenderer::warnOnce(const std::string& what) {
    if (warned_.insert(what).second) std::fprintf(stderr, "renderer: %s\n", what.c_str());
}

const GlRenderer::GpuMesh* GlRenderer::mesh(const std::string& name) {
    if (auto it = meshes_.find(name); it != meshes_.end()) return &it->second;
    const eng::MeshData* d = eng::findMesh(name);
    if (!d) {
        warnOnce("unknown mesh \"" + name + "\"");
        return nullptr;
    }
    // Interleaved position, normal, uv.
    std::vector<float> v;
    v.reserve(d->positions.size() * 8);
    for (size_t i = 0; i < d->positions.size(); ++i) {
        const eng::Vec3 &p = d->positions[i], &n = d->normals[i];
        const eng::Vec2& t = d->uvs[i];
        v.insert(v.end(), {p.x, p.y, p.z, n.x, n.y, n.z, t.x, t.y});
    }
    GpuMesh m;
    m.indexCount = int(d->indices.size());
    m.closed = d->closed;
    glGenVertexArrays(1, &m.vao);
    glBindVertexArray(m.vao);
    glGenBuffers(1, &m.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(v.size() * sizeof(float)), v.data(), GL_STATIC_DRAW);
    glGenBuffers(1, &m.ibo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(d->indices.size() * sizeof(uint32_t)), d->indices.data(),
                 GL_STATIC_DRAW);
    const GLsizei stride = 8 * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
    for (GLuint a = 3; a <= 11; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
    }
    glBindVertexArray(emptyVao_);
    return &meshes_.emplace(name, m).first->second;
}

const GlRenderer::GpuTexture* GlRenderer::texture(const std::string& name) {
    if (name.empty()) return nullptr;
    if (auto it = textures_.find(name); it != textures_.end()) return it->second.id ? &it->second : nullptr;
    const eng::TextureData* d = eng::findTexture(name);
    if (!d) {
        warnOnce("unknown texture \"" + name + "\"");
        textures_.emplace(name, GpuTexture{});  // remember the miss
        return nullptr;
    }
    GpuTexture t;
    glGenTextures(1, &t.id);
    glBindTexture(GL_TEXTURE_2D, t.id);
    uploadWithMips(GL_TEXTURE_2D, d->width, d->height, 1, d->rgba.data());
    GLint wrap = d->repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
    return &textures_.emplace(name, t).first->second;
}

int GlRenderer::particleLayer(const std::string& name) {
    if (name.empty()) return 0;
    for (size_t i = 0; i < layerNames_.size(); ++i)
        if (layerNames_[i] == name) return int(i) + 1;
    if (!eng::findTexture(name)) {
        warnOnce("unknown texture \"" + name + "\"");
        return 0;
    }
    if (int(layerNames_.size()) + 1 >= kMaxLayers) {
        warnOnce("too many particle textures; \"" + name + "\" draws as a soft disc");
        return 0;
    }
    layerNames_.push_back(name);
    layersDirty_ = true;
    return int(layerNames_.size());
}

void GlRenderer::buildParticleArray() {
    layersDirty_ = false;
    const int layers = int(layerNames_.size()) + 1;
    const size_t layerBytes = size_t(kLayerSize) * kLayerSize * 4;
    std::vector<uint8_t> texels(layerBytes * size_t(layers));
    discLayer(texels.data());
    std::fill(std::begin(layerHot_), std::end(layerHot_), 0.0f);
    std::fill(std::begin(layerFlicker_), std::end(layerFlicker_), 0.0f);
    layerHot_[0] = 0.25f;
    for (int i = 1; i < layers; ++i) {
        resampleLayer(*eng::findTexture(layerNames_[size_t(i - 1)]), &texels[layerBytes * size_t(i)]);
        layerHot_[i] = layerHot(layerNames_[size_t(i - 1)]);
        layerFlicker_[i] = layerFlicker(layerNames_[size_t(i - 1)]);
    }
    glBindTexture(GL_TEXTURE_2D_ARRAY, particleArray_);
    uploadWithMips(GL_TEXTURE_2D_ARRAY, kLayerSize, kLayerSize, layers, texels.data());
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    for (Program* p : {&particle_, &particlePoints_}) {
        if (!p->id) continue;
        glUseProgram(p->id);
        glUniform1fv(p->loc("uHot"), kMaxLayers, layerHot_);
        glUniform1fv(p->loc("uFlicker"), kMaxLayers, layerFlicker_);
    }
}

float GlRenderer::pointSpriteMax() {
    if (pointMax_ >= 0) return pointMax_;
    pointMax_ = 0;
    GLfloat range[2] = {1, 1};
#ifdef __EMSCRIPTEN__
    glGetFloatv(GL_ALIASED_POINT_SIZE_RANGE, range);
#else
    glGetFloatv(GL_POINT_SIZE_RANGE, range);
#endif
    if (range[1] < 2) return pointMax_;
    const std::string vs = std::string("#define POINTS 1\n") + shaders::kParticleVertex;
    const std::string fs = std::string("#define POINTS 1\n") + shaders::kParticleFragment;
    std::string why;
    particlePoints_.id = linkProgram(vs.c_str(), fs.c_str(), &why);
    if (!particlePoints_.id) {
        warnOnce("the point sprite program failed; every sprite is a quad: " + why);
        return pointMax_;
    }
    glUseProgram(particlePoints_.id);
    glUniform1i(particlePoints_.loc("uTex"), 0);
    glUniform1fv(particlePoints_.loc("uHot"), kMaxLayers, layerHot_);
    glUniform1fv(particlePoints_.loc("uFlicker"), kMaxLayers, layerFlicker_);
    glGenVertexArrays(1, &particlePointVao_);
    glBindVertexArray(particlePointVao_);
    for (GLuint a = 0; a < 4; ++a) glEnableVertexAttribArray(a);
    glBindVertexArray(emptyVao_);
    pointMax_ = std::min(kPointSpriteMax, range[1]);
    return pointMax_;
}

void GlRenderer::render(const eng::RenderFrame& f) {
    stats_ = {};
    // Where this frame is drawn: the post chain's target at the render scale, or, when
    // none can be made, the output itself.
    const float scale = std::clamp(quality_.renderScale, 0.1f, 1.0f);
    int w = width_, h = height_;
    if (scale < 1) w = std::max(1, int(std::lround(float(width_) * scale))), h = std::max(1, int(std::lround(float(height_) * scale)));
    const int samples = std::clamp(quality_.samples, 1, std::max(1, maxSamples_));
    const bool usePost = width_ > 0 && height_ > 0 && post_->begin(w, h, samples);
    if (!usePost) {
        if (width_ > 0 && height_ > 0) warnOnce("the frame's own target is incomplete; drawing straight into the output");
        w = width_, h = height_;
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glViewport(0, 0, w, h);
    }
    stats_.floatTarget = usePost && post_->isFloat();
    // Smoke may take a smaller target only from the post chain's own single-sampled one:
    // its depth is copied down, which a multisampled or window target does not allow.
    sceneFbo_ = 0;
    if (usePost && samples == 1) glGetIntegerv(GL_FRAMEBUFFER_BINDING, &sceneFbo_);
    sceneW_ = w, sceneH_ = h;
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(f.clearColor.r, f.clearColor.g, f.clearColor.b, 1.0f);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (width_ > 0 && height_ > 0) {
        glActiveTexture(GL_TEXTURE0);
        lights_ = LightSlots::fromFrame(f, quality_.maxPointLights);
        stats_.pointLights = lights_.pointCount;
        drawSky(f, float(h) / float(height_));
        if (!(skip_ & OpaquePass)) drawMeshes(f, false);
        if (!(skip_ & BlendedPass)) drawMeshes(f, true);
        drawParticles(f);
    }
    // A dim over the whole screen under the UI goes into the composite: a full-size
    // blend less.
    PostLook look = postLook(f);
    const bool post = usePost && !(skip_ & PostPass);
    const bool coverDone = post && f.ui && GlUiPass::cover(*f.ui, width_, height_, look.cover.data());
    // So does the first-run guide's dim, what lies under it dimmed as it is drawn.
    GlUiPass::Dim dim;
    if (post && f.ui && GlUiPass::findDim(*f.ui, width_, height_, dim)) {
        look.dim = dim.factor;
        std::copy(std::begin(dim.hole), std::end(dim.hole), look.dimHole.begin());
    }
    if (post) stats_.postPasses = post_->finish(framebuffer_, width_, height_, quality_.bloomLevels, look);
    const bool dimDone = post && look.dim < 1 && post_->dimDone();
    // The UI goes on at full size, over the scaled scene, so text stays sharp.
    if (f.ui && width_ > 0 && height_ > 0) {
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glViewport(0, 0, width_, height_);
        stats_.drawCalls += ui_->draw(*f.ui, width_, height_, coverDone, dimDone ? &dim : nullptr);
    }
    // Leave the output bound at full size, and the state the next clear and other
    // code expect.
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glViewport(0, 0, width_, height_);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_POLYGON_OFFSET_FILL);
    programPointSize(false);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glUseProgram(0);
}

void GlRenderer::drawSky(const eng::RenderFrame& f, float pointScale) {
    eng::Mat4 rot = f.view;
    rot.m[12] = rot.m[13] = rot.m[14] = 0;  // direction only: the sky is infinitely far
    const eng::Mat4 viewProj = f.projection * rot;
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glUseProgram(sky_.id);
    glUniformMatrix4fv(sky_.loc("uViewProj"), 1, GL_FALSE, viewProj.m);
    glUniform1i(sky_.loc("uNight"), f.nightSky ? 1 : 0);
    glBindVertexArray(skyVao_);
    if (!(skip_ & SkyPass)) {
        glDrawElements(GL_TRIANGLES, skyIndexCount_, GL_UNSIGNED_INT, nullptr);
        ++stats_.drawCalls;
    }
    if (f.nightSky && !(skip_ & StarPass)) {
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_ONE, GL_ONE, GL_ZERO, GL_ONE);
        programPointSize(true);
        glUseProgram(star_.id);
        glUniformMatrix4fv(star_.loc("uViewProj"), 1, GL_FALSE, viewProj.m);
        glUniform1f(star_.loc("uTime"), f.time);
        glUniform1f(star_.loc("uPointScale"), pointScale);
        // The moon stands where the night's strongest directional light comes from,
        // 1.2 degrees across its radius (more than the real one, so it reads on a phone).
        const eng::LightInfo* main = nullptr;
        for (const eng::LightInfo& l : f.lights)
            if (l.type == eng::LightInfo::Type::Directional && l.intensity > 0 && (!main || l.intensity > main->intensity))
                main = &l;
        eng::Vec3 towards = main ? -main->direction : eng::Vec3{0, -1, 0};
        towards = towards.sqrLength() > 1e-8f ? towards.normalized() : eng::Vec3{0, -1, 0};
        const float radius = std::tan(1.2f * eng::kDeg2Rad) * f.projection.m[5] * 0.5f * float(height_) * pointScale;
        glUniform4f(star_.loc("uMoon"), towards.x, towards.y, towards.z, radius);
        glBindVertexArray(starVao_);
        glDrawArrays(GL_POINTS, 0, starCount_ + (main && towards.y > -0.05f ? 1 : 0));
        ++stats_.drawCalls;
        programPointSize(false);
        glDisable(GL_BLEND);
    }
    glBindVertexArray(emptyVao_);
}

GlRenderer::Program* GlRenderer::meshProgram(bool lit, bool shiny, int pointLights, bool textured, std::string* error) {
    // Point lights round up to a bucket, so a show's changing count makes few programs;
    // the slots past the count are dark (setFrameUniforms).
    const int points = !lit ? 0 : pointLights <= 0 ? 0 : pointLights <= 2 ? pointLights : pointLights <= 4 ? 4 : 8;
    shiny = lit && shiny;
    const int key = (lit ? 1 : 0) | (shiny ? 2 : 0) | (points << 2) | (textured ? 64 : 0);
    if (auto it = meshPrograms_.find(key); it != meshPrograms_.end()) return it->second.id ? &it->second : nullptr;
    const std::string source = "#define LIT " + std::to_string(lit ? 1 : 0) + "\n#define SHINY " +
                               std::to_string(shiny ? 1 : 0) + "\n#define POINTS " + std::to_string(points) +
                               "\n#define TEXTURED " + std::to_string(textured ? 1 : 0) + "\n" + shaders::kMeshFragment;
    std::string why;
    Program& p = meshPrograms_[key];
    p.id = linkProgram(shaders::kMeshVertex, source.c_str(), &why);
    if (!p.id) {
        if (error) *error = why;
        else warnOnce("a mesh look's program failed; its meshes are skipped: " + why);
        return nullptr;
    }
    glUseProgram(p.id);
    glUniform1i(p.loc("uTex"), 0);
    return &p;
}

void GlRenderer::setFrameUniforms(Program& p, const eng::RenderFrame& f) {
    const LightSlots& l = lights_;
    const eng::Mat4 viewProj = f.projection * f.view;
    glUniformMatrix4fv(p.loc("uViewProj"), 1, GL_FALSE, viewProj.m);
    glUniform3f(p.loc("uAmbient"), l.ambient.r, l.ambient.g, l.ambient.b);
    glUniform3f(p.loc("uCameraPos"), l.camera.x, l.camera.y, l.camera.z);
    glUniform1i(p.loc("uDirCount"), l.dirCount);
    glUniform3fv(p.loc("uDirDir"), kMaxDirectional, l.dirDir);
    glUniform3fv(p.loc("uDirColor"), kMaxDirectional, l.dirColor);
    // What is the same for every pixel is worked out here: a spot's unit axis, a point
    // light as a cone that takes in every direction, the colour surfaces take. Slots
    // past the count light nothing.
    float spot[kMaxPoint * 4], color[kMaxPoint * 3] = {};
    for (int i = 0; i < kMaxPoint; ++i) {
        float* d = &spot[i * 4];
        const float* s = &l.pointSpot[i * 4];
        const float len = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
        const bool isSpot = i < l.pointCount && s[3] >= -1 && len > 1e-6f;
        d[0] = isSpot ? s[0] / len : 0, d[1] = isSpot ? s[1] / len : 1, d[2] = isSpot ? s[2] / len : 0;
        d[3] = isSpot ? s[3] : -2;
        if (i >= l.pointCount) continue;
        // Surfaces take a burst's colour only in part: coloured light times a coloured
        // ground would turn it into patches of pure hue.
        const float* c = &l.pointColor[i * 3];
        const float grey = c[0] * 0.3f + c[1] * 0.59f + c[2] * 0.11f, gain = f.nightSky ? 1.0f : kDayPoolGain;
        for (int k = 0; k < 3; ++k) color[i * 3 + k] = (grey + (c[k] - grey) * kPoolSaturation) * gain;
    }
    glUniform4fv(p.loc("uPointPos"), kMaxPoint, l.pointPos);
    glUniform3fv(p.loc("uPointColor"), kMaxPoint, color);
    glUniform4fv(p.loc("uPointSpot"), kMaxPoint, spot);
    // The sky dome's horizon colours (GlShaders.h).
    if (f.nightSky) glUniform3f(p.loc("uFogColor"), 0.04f, 0.055f, 0.12f);
    else glUniform3f(p.loc("uFogColor"), 0.72f, 0.83f, 0.95f);
    glUniform1f(p.loc("uFogDensity"), f.fogDensity);
}

void GlRenderer::drawMeshes(const eng::RenderFrame& f, bool blended) {
    // What shares a draw: the shape and every part of the look that is not per instance.
    struct Item {
        const GpuMesh* gm;
        unsigned tex;
        bool lit, additive, mirrored;
        float specular;
        float depth;
        size_t index;
        bool sameDraw(const Item& o) const {
            return gm == o.gm && tex == o.tex && lit == o.lit && additive == o.additive && mirrored == o.mirrored &&
                   specular == o.specular;
        }
    };
    std::vector<Item> items;
    for (size_t i = 0; i < f.meshes.size(); ++i) {
        const eng::MeshDraw& d = f.meshes[i];
        if ((d.blend != eng::BlendMode::Opaque) != blended) continue;
        const GpuMesh* gm = nullptr;
        if (quality_.lowDetailMeshes && eng::findMesh(d.mesh + ".low")) gm = mesh(d.mesh + ".low");
        if (!gm) gm = mesh(d.mesh);
        if (!gm) continue;
        const GpuTexture* gt = texture(d.texture);
        items.push_back({gm, gt ? gt->id : whiteTexture_, d.lit, d.blend == eng::BlendMode::Additive,
                         det3(d.model) < 0, d.specular,
                         blended ? viewDepth(f.view, {d.model.m[12], d.model.m[13], d.model.m[14]}) : 0.0f, i});
    }
    if (items.empty()) return;
    if (blended)  // far to near; ties keep the frame's order
        std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.depth > b.depth; });
    else
        std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
            if (a.gm != b.gm) return a.gm < b.gm;
            if (a.tex != b.tex) return a.tex < b.tex;
            if (a.lit != b.lit) return a.lit < b.lit;
            if (a.mirrored != b.mirrored) return a.mirrored < b.mirrored;
            return a.specular < b.specular;
        });

    auto* out = static_cast<float*>(meshInstances_.map(items.size() * kInstanceFloats * sizeof(float)));
    if (!out) return;
    for (const Item& it : items) {
        const eng::MeshDraw& d = f.meshes[it.index];
        std::memcpy(out, d.model.m, 16 * sizeof(float));
        normalMatrix(d.model, out + 16);
        float* rest = out + 25;
        rest[0] = d.color.r, rest[1] = d.color.g, rest[2] = d.color.b, rest[3] = d.color.a;
        rest[4] = d.textureScale.x, rest[5] = d.textureScale.y, rest[6] = d.textureOffset.x, rest[7] = d.textureOffset.y;
        out += kInstanceFloats;
    }
    meshInstances_.unmap();

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(blended ? GL_FALSE : GL_TRUE);
    if (blended) {
        glEnable(GL_BLEND);
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(-1.0f, -2.0f);
    } else {
        glDisable(GL_BLEND);
        glDisable(GL_POLYGON_OFFSET_FILL);
    }
    const GLsizei stride = kInstanceFloats * sizeof(float);
    std::set<Program*> ready;  // programs given this frame's uniforms
    Program* current = nullptr;
    for (size_t first = 0; first < items.size();) {
        size_t end = first + 1;
        while (end < items.size() && items[end].sameDraw(items[first])) ++end;
        const Item& it = items[first];
        Program* prog = meshProgram(it.lit, it.specular > kShinyAbove, lights_.pointCount, it.tex != whiteTexture_);
        if (!prog) {
            first = end;
            continue;
        }
        if (prog != current) {
            glUseProgram(prog->id);
            current = prog;
            if (ready.insert(prog).second) setFrameUniforms(*prog, f);
        }
        glBindTexture(GL_TEXTURE_2D, it.tex);
        if (it.gm->closed) {
            glEnable(GL_CULL_FACE);
            glCullFace(GL_BACK);
        } else {
            glDisable(GL_CULL_FACE);
        }
        // Mesh triangles appear clockwise from the front in this left-handed world; a
        // mirroring model matrix turns them round.
        glFrontFace(it.mirrored ? GL_CCW : GL_CW);
        if (blended) {
            if (it.additive) glBlendFuncSeparate(GL_ONE, GL_ONE, GL_ZERO, GL_ONE);
            else glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
        }
        glUniform1f(prog->loc("uSpecular"), it.specular);
        glUniform1i(prog->loc("uAdditive"), it.additive ? 1 : 0);
        glBindVertexArray(it.gm->vao);
        // GL 3.3 has no base instance: the run's instances are found by moving the
        // attributes' start in the buffer.
        glBindBuffer(GL_ARRAY_BUFFER, meshInstances_.vbo);
        const size_t base = first * size_t(stride);
        auto attr = [&](GLuint loc, int n, int offsetFloats) {
            glVertexAttribPointer(loc, n, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<void*>(base + size_t(offsetFloats) * sizeof(float)));
        };
        for (GLuint c = 0; c < 4; ++c) attr(3 + c, 4, int(c) * 4);
        for (GLuint c = 0; c < 3; ++c) attr(7 + c, 3, 16 + int(c) * 3);
        attr(10, 4, 25);
        attr(11, 4, 29);
        glDrawElementsInstanced(GL_TRIANGLES, it.gm->indexCount, GL_UNSIGNED_INT, nullptr, GLsizei(end - first));
        ++stats_.drawCalls;
        stats_.meshes += int(end - first);
        first = end;
    }
    glBindVertexArray(emptyVao_);
    glDisable(GL_CULL_FACE);
    glDisable(GL_POLYGON_OFFSET_FILL);
}

void GlRenderer::drawParticles(const eng::RenderFrame& f) {
    size_t alphaCount = 0, total = 0;
    std::vector<int> layerOf(f.particles.size(), 0);
    for (size_t i = 0; i < f.particles.size(); ++i) {
        const eng::ParticleBatch& b = f.particles[i];
        if (b.particles.empty()) continue;
        layerOf[i] = particleLayer(b.texture);
        total += b.particles.size();
        if (b.blend != eng::BlendMode::Additive) alphaCount += b.particles.size();
    }
    if (total == 0) return;
    if (layersDirty_) buildParticleArray();

    // What the camera cannot see is left out before upload: on a software rasteriser
    // every sprite costs its vertex work and set-up even when it is clipped whole, and a
    // show round the camera keeps most of its particles out of a portrait frame. A
    // sprite faces the camera, so all of it lies at its centre's depth; it goes when it
    // is behind the eye or wholly past one side, with its turned corners and a pixel
    // to spare.
    const eng::Mat4 viewProj = f.projection * f.view;
    const float spanX = 0.7072f * std::abs(f.projection.at(0, 0)), spanY = 0.7072f * std::abs(f.projection.at(1, 1));
    const float marginX = 2.0f / float(std::max(sceneW_, 1)), marginY = 2.0f / float(std::max(sceneH_, 1));
    auto visible = [&](const PackedParticle& q, float& w) {
        w = viewProj.at(3, 0) * q.x + viewProj.at(3, 1) * q.y + viewProj.at(3, 2) * q.z + viewProj.at(3, 3);
        if (w <= 0) return false;
        const float size = q.sizeValue();
        const float x = viewProj.at(0, 0) * q.x + viewProj.at(0, 1) * q.y + viewProj.at(0, 2) * q.z + viewProj.at(0, 3);
        const float y = viewProj.at(1, 0) * q.x + viewProj.at(1, 1) * q.y + viewProj.at(1, 2) * q.z + viewProj.at(1, 3);
        const float rx = size * spanX + marginX * w, ry = size * spanY + marginY * w;
        return std::abs(x) <= w + rx && std::abs(y) <= w + ry;
    };

    // Alpha particles of every batch far to near, ties in frame order.
    sortKeys_.clear();
    size_t additiveCount = 0;
    for (size_t i = 0; i < f.particles.size(); ++i) {
        const eng::ParticleBatch& b = f.particles[i];
        if (b.blend == eng::BlendMode::Additive) {
            additiveCount += b.particles.size();
            continue;
        }
        float w = 0;
        for (size_t k = 0; k < b.particles.size(); ++k)
            if (visible(b.particles[k], w))
                sortKeys_.emplace_back(viewDepth(f.view, b.particles[k].position()), (uint64_t(i) << 32) | uint64_t(k));
    }
    std::sort(sortKeys_.begin(), sortKeys_.end(), [](const auto& a, const auto& c) {
        return a.first != c.first ? a.first > c.first : a.second < c.second;
    });
    alphaCount = sortKeys_.size();

    auto* out = static_cast<PackedParticle*>(particleBuffer_.map((alphaCount + additiveCount) * sizeof(PackedParticle)));
    if (!out) return;
    auto layerBits = [](int layer) { return uint16_t(uint32_t(layer) << 12); };
    // Smoke takes its light here, once per puff; additive particles are light themselves.
    for (const auto& [depth, key] : sortKeys_) {
        const size_t bi = size_t(key >> 32);
        PackedParticle q = f.particles[bi].particles[size_t(key & 0xffffffffu)];
        eng::Vec3 l = lights_.smokeLight(q.position(), q.sizeValue() * 0.5f);
        const eng::Color v = q.color() * f.particles[bi].colorScale;
        eng::Color c{v.r * l.x, v.g * l.y, v.b * l.z, v.a};
        // Sunlit smoke outshines its bytes: it saturates as a whole, not channel by
        // channel, so violet smoke stays violet instead of turning pink-white.
        if (const float top = std::max({c.r, c.g, c.b}); top > 1) c.r /= top, c.g /= top, c.b /= top;
        q.rgba[0] = toByte(c.r), q.rgba[1] = toByte(c.g), q.rgba[2] = toByte(c.b);
        q.rotLayer |= layerBits(layerOf[bi]);
        *out++ = q;
    }
    // Additive sprites: points from the front, quads from the back; what is left
    // between them is not drawn.
    const float pointMax = pointSpriteMax();
    const float pixels = f.projection.at(1, 1) * 0.5f * float(sceneH_);  // per unit of size at depth 1
    PackedParticle *front = out, *const end = out + additiveCount, *back = end;
    for (size_t i = 0; i < f.particles.size(); ++i) {
        const eng::ParticleBatch& b = f.particles[i];
        if (b.blend != eng::BlendMode::Additive) continue;
        const uint16_t bits = layerBits(layerOf[i]);
        for (PackedParticle q : b.particles) {
            float w = 0;
            if (!visible(q, w)) continue;
            const bool point = pointSprites_ && pointMax > 0 && q.sizeValue() * pixels <= pointMax * w;
            q.rotLayer |= bits;
            *(point ? front++ : --back) = q;
        }
    }
    const size_t pointCount = size_t(front - out), quadCount = size_t(end - back);
    particleBuffer_.unmap();
    stats_.particles = int(total);
    stats_.particlesDrawn = int(alphaCount + pointCount + quadCount);
    stats_.particleBytes = size_t(stats_.particlesDrawn) * sizeof(PackedParticle);

    glUseProgram(particle_.id);
    glUniformMatrix4fv(particle_.loc("uView"), 1, GL_FALSE, f.view.m);
    glUniformMatrix4fv(particle_.loc("uProjection"), 1, GL_FALSE, f.projection.m);
    glUniform1f(particle_.loc("uTime"), f.time);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glBindTexture(GL_TEXTURE_2D_ARRAY, particleArray_);
    glBindVertexArray(particleVao_);
    auto draw = [&](size_t first, size_t count, bool additive, bool keepBlend, bool points = false) {
        if (count == 0) return;
        if (points) {
            glUseProgram(particlePoints_.id);
            glUniformMatrix4fv(particlePoints_.loc("uView"), 1, GL_FALSE, f.view.m);
            glUniformMatrix4fv(particlePoints_.loc("uProjection"), 1, GL_FALSE, f.projection.m);
            glUniform1f(particlePoints_.loc("uTime"), f.time);
            glUniform1f(particlePoints_.loc("uPixels"), pixels);
            glUniform2f(particlePoints_.loc("uTargetSize"), float(sceneW_), float(sceneH_));
            glBindVertexArray(particlePointVao_);
            programPointSize(true);
        }
        Program& prog = points ? particlePoints_ : particle_;
        const GLsizei stride = sizeof(PackedParticle);
        const size_t base = first * sizeof(PackedParticle);
        auto at = [&](size_t off) { return reinterpret_cast<void*>(base + off); };
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(PackedParticle, x)));
        glVertexAttribPointer(1, 1, GL_HALF_FLOAT, GL_FALSE, stride, at(offsetof(PackedParticle, size)));
        glVertexAttribIPointer(2, 1, GL_UNSIGNED_SHORT, stride, at(offsetof(PackedParticle, rotLayer)));
        glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, at(offsetof(PackedParticle, rgba)));
        glUniform1i(prog.loc("uAdditive"), additive ? 1 : 0);
        const SpriteLook s = spriteLook(f, stats_.floatTarget);
        glUniform2f(prog.loc("uGain"), s.gain, s.coreGain);
        glUniform1f(prog.loc("uCover"), s.cover);
        if (!keepBlend) glBlendFuncSeparate(additive ? GL_ONE : GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
        if (points) {
            glDrawArrays(GL_POINTS, 0, GLsizei(count));
            programPointSize(false);
            glUseProgram(particle_.id);
            glBindVertexArray(particleVao_);
        } else {
            glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, GLsizei(count));
        }
        ++stats_.drawCalls;
        ++stats_.particleDraws;
    };
    if (alphaCount > 0 && !(skip_ & SmokePass)) {
        if (beginSmallSmoke()) {
            // Colour over, and coverage gathered in alpha for the composite.
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            draw(0, alphaCount, false, true);
            endSmallSmoke();
            glUseProgram(particle_.id);
            glEnable(GL_DEPTH_TEST);
            glEnable(GL_BLEND);
            glBindTexture(GL_TEXTURE_2D_ARRAY, particleArray_);
            glBindVertexArray(particleVao_);
        } else {
            draw(0, alphaCount, false, false);
        }
    }
    if (!(skip_ & SparkPass)) {
        draw(alphaCount, pointCount, true, false, true);
        draw(alphaCount + additiveCount - quadCount, quadCount, true, false);
    }
    glBindVertexArray(emptyVao_);
    glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

bool GlRenderer::beginSmallSmoke() {
    const float scale = std::clamp(quality_.smokeScale, 0.1f, 1.0f);
    if (scale >= 1 || sceneFbo_ == 0) return false;
    const int w = std::max(1, int(std::lround(float(sceneW_) * scale)));
    const int h = std::max(1, int(std::lround(float(sceneH_) * scale)));
    // Half floats when the scene has them, so thin smoke over a dark sky does not band.
    const bool asFloat = stats_.floatTarget;
    if (!smoke_.fbo || smoke_.w != w || smoke_.h != h || smoke_.asFloat != asFloat) {
        if (!smoke_.fbo) {
            glGenFramebuffers(1, &smoke_.fbo);
            glGenTextures(1, &smoke_.color);
            glGenRenderbuffers(1, &smoke_.depth);
        }
        smoke_.w = w, smoke_.h = h, smoke_.asFloat = asFloat;
        glBindTexture(GL_TEXTURE_2D, smoke_.color);
        glTexImage2D(GL_TEXTURE_2D, 0, asFloat ? GL_RGBA16F : GL_RGBA8, w, h, 0, GL_RGBA,
                     asFloat ? GL_HALF_FLOAT : GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindTexture(GL_TEXTURE_2D, 0);
        glBindRenderbuffer(GL_RENDERBUFFER, smoke_.depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
        glBindFramebuffer(GL_FRAMEBUFFER, smoke_.fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, smoke_.color, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, smoke_.depth);
        smoke_.ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        if (!smoke_.ok) warnOnce("the smoke target is incomplete; smoke is drawn at full size");
    }
    if (smoke_.ok && !smokeComposite_.id) {
        std::string why;
        smokeComposite_.id = linkProgram(shaders::kSmokeCompositeVertex, shaders::kSmokeCompositeFragment, &why);
        if (!smokeComposite_.id) {
            warnOnce("the smoke composite failed; smoke is drawn at full size: " + why);
            smoke_.ok = false;
        }
    }
    if (!smoke_.ok) {
        glBindFramebuffer(GL_FRAMEBUFFER, GLuint(sceneFbo_));
        return false;
    }
    // The scene's depth, nearest sample per smoke pixel, so meshes still hide smoke.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(sceneFbo_));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, smoke_.fbo);
    glBlitFramebuffer(0, 0, sceneW_, sceneH_, 0, 0, w, h, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, smoke_.fbo);
    glViewport(0, 0, w, h);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    return true;
}

void GlRenderer::endSmallSmoke() {
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(sceneFbo_));
    glViewport(0, 0, sceneW_, sceneH_);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    // Premultiplied over: the scene keeps what the smoke's coverage leaves of it.
    glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    glUseProgram(smokeComposite_.id);
    glBindTexture(GL_TEXTURE_2D, smoke_.color);
    glBindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats_.drawCalls;
    ++stats_.particleDraws;
    glBindTexture(GL_TEXTURE_2D, 0);
}

bool GlRenderer::readPixels(std::vector<uint8_t>& rgba, int& w, int& h) {
    w = width_;
    h = height_;
    rgba.assign(size_t(w) * size_t(h) * 4, 0);
    if (w == 0 || h == 0) return true;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    glReadBuffer(framebuffer_ ? GL_COLOR_ATTACHMENT0 : GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    std::vector<uint8_t> raw(rgba.size());
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    if (glGetError() != GL_NO_ERROR) return false;
    const size_t row = size_t(w) * 4;
    for (int y = 0; y < h; ++y) std::memcpy(&rgba[size_t(y) * row], &raw[size_t(h - 1 - y) * row], row);
    return true;
}

}  // namespace backend
