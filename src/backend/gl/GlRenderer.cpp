// GlRenderer: programs, uploads by name, and the passes of a frame.
#include "backend/gl/GlRenderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "backend/gl/GlShaders.h"
#include "engine/assets/MeshLibrary.h"
#include "engine/assets/TextureLibrary.h"

namespace backend {
namespace {

// Particles go to the GPU exactly as the engine lays them out: no per-frame repacking.
static_assert(sizeof(eng::ParticleVertex) == 36, "ParticleVertex layout changed: update the instance attributes");
static_assert(offsetof(eng::ParticleVertex, position) == 0);
static_assert(offsetof(eng::ParticleVertex, size) == 12);
static_assert(offsetof(eng::ParticleVertex, color) == 16);
static_assert(offsetof(eng::ParticleVertex, rotation) == 32);

constexpr int kMaxDirectional = LightSlots::kMaxDirectional;
constexpr int kMaxPoint = LightSlots::kMaxPoint;

GLuint compile(GLenum type, const char* src, std::string* error) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[4096] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        if (error) *error = std::string("shader compile failed: ") + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

GLuint link(const char* vs, const char* fs, std::string* error) {
    GLuint v = compile(GL_VERTEX_SHADER, vs, error);
    if (!v) return 0;
    GLuint f = compile(GL_FRAGMENT_SHADER, fs, error);
    if (!f) {
        glDeleteShader(v);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[4096] = {};
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        if (error) *error = std::string("shader link failed: ") + log;
        glDeleteProgram(p);
        return 0;
    }
    return p;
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

}  // namespace

int GlRenderer::Program::loc(const char* name) {
    auto it = uniforms.find(name);
    if (it != uniforms.end()) return it->second;
    int l = glGetUniformLocation(id, name);
    uniforms.emplace(name, l);
    return l;
}

std::unique_ptr<GlRenderer> GlRenderer::create(int w, int h, unsigned framebuffer, unsigned resolve,
                                               std::string* error) {
    std::unique_ptr<GlRenderer> r(new GlRenderer());
    r->setFramebuffer(framebuffer, resolve);
    r->resize(w, h);
    if (!r->init(error)) return nullptr;
    return r;
}

bool GlRenderer::init(std::string* error) {
    if (epoxy_gl_version() < 33) {
        if (error) *error = "OpenGL 3.3 is needed, the context gives " + std::to_string(epoxy_gl_version() / 10) +
                            "." + std::to_string(epoxy_gl_version() % 10);
        return false;
    }
    sky_.id = link(shaders::kSkyVertex, shaders::kSkyFragment, error);
    mesh_.id = sky_.id ? link(shaders::kMeshVertex, shaders::kMeshFragment, error) : 0;
    particle_.id = mesh_.id ? link(shaders::kParticleVertex, shaders::kParticleFragment, error) : 0;
    if (!particle_.id) return false;
    glGenVertexArrays(1, &emptyVao_);
    glGenTextures(1, &whiteTexture_);
    glBindTexture(GL_TEXTURE_2D, whiteTexture_);
    const uint8_t white[4] = {255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
    glUseProgram(mesh_.id);
    glUniform1i(mesh_.loc("uTex"), 0);
    glUseProgram(particle_.id);
    glUniform1i(particle_.loc("uTex"), 0);
    glUseProgram(0);
    if (GLenum e = glGetError(); e != GL_NO_ERROR) {
        if (error) *error = "GL error " + std::to_string(e) + " while setting up the renderer";
        return false;
    }
    return true;
}

GlRenderer::~GlRenderer() {
    for (auto& [name, m] : meshes_) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
    }
    for (auto& [name, t] : textures_) glDeleteTextures(1, &t.id);
    for (InstanceBuffer& b : instances_) {
        glDeleteVertexArrays(1, &b.vao);
        glDeleteBuffers(1, &b.vbo);
    }
    if (whiteTexture_) glDeleteTextures(1, &whiteTexture_);
    if (emptyVao_) glDeleteVertexArrays(1, &emptyVao_);
    for (Program* p : {&sky_, &mesh_, &particle_})
        if (p->id) glDeleteProgram(p->id);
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
    t.hot = name == "spark" ? 0.7f : 0.0f;
    glGenTextures(1, &t.id);
    glBindTexture(GL_TEXTURE_2D, t.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, d->width, d->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, d->rgba.data());
    glGenerateMipmap(GL_TEXTURE_2D);
    GLint wrap = d->repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
    return &textures_.emplace(name, t).first->second;
}

GlRenderer::InstanceBuffer& GlRenderer::instanceBuffer(size_t index) {
    while (instances_.size() <= index) {
        InstanceBuffer b;
        glGenVertexArrays(1, &b.vao);
        glBindVertexArray(b.vao);
        glGenBuffers(1, &b.vbo);
        glBindBuffer(GL_ARRAY_BUFFER, b.vbo);
        const GLsizei stride = sizeof(eng::ParticleVertex);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(eng::ParticleVertex, position)));
        glVertexAttribDivisor(0, 1);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(eng::ParticleVertex, color)));
        glVertexAttribDivisor(1, 1);
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 1, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(eng::ParticleVertex, rotation)));
        glVertexAttribDivisor(2, 1);
        glBindVertexArray(emptyVao_);
        instances_.push_back(b);
    }
    return instances_[index];
}

void GlRenderer::render(const eng::RenderFrame& f) {
    stats_ = {};
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glViewport(0, 0, width_, height_);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(f.clearColor.r, f.clearColor.g, f.clearColor.b, 1.0f);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (width_ <= 0 || height_ <= 0) return;
    glActiveTexture(GL_TEXTURE0);
    lights_ = LightSlots::fromFrame(f);
    drawSky(f);
    drawMeshes(f, false);
    drawMeshes(f, true);
    drawParticles(f);
    if (resolve_) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolve_);
        glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    }
    // Leave the state the next clear and other code expect.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindVertexArray(0);
    glUseProgram(0);
}

void GlRenderer::drawSky(const eng::RenderFrame& f) {
    eng::Mat4 rot = f.view;
    rot.m[12] = rot.m[13] = rot.m[14] = 0;  // direction only: the sky is infinitely far
    eng::Mat4 inv = (f.projection * rot).inverse();
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glUseProgram(sky_.id);
    glUniformMatrix4fv(sky_.loc("uInvViewProj"), 1, GL_FALSE, inv.m);
    glUniform1i(sky_.loc("uNight"), f.nightSky ? 1 : 0);
    glUniform1f(sky_.loc("uTime"), f.time);
    float p11 = std::fabs(f.projection.at(1, 1));
    glUniform1f(sky_.loc("uPixelAngle"), 2.0f / (std::max(p11, 1e-6f) * float(height_)));
    glBindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats_.drawCalls;
}

void GlRenderer::setLights() {
    const LightSlots& l = lights_;
    glUniform3f(mesh_.loc("uAmbient"), l.ambient.r, l.ambient.g, l.ambient.b);
    glUniform3f(mesh_.loc("uCameraPos"), l.camera.x, l.camera.y, l.camera.z);
    glUniform1i(mesh_.loc("uDirCount"), l.dirCount);
    glUniform3fv(mesh_.loc("uDirDir"), kMaxDirectional, l.dirDir);
    glUniform3fv(mesh_.loc("uDirColor"), kMaxDirectional, l.dirColor);
    glUniform1i(mesh_.loc("uPointCount"), l.pointCount);
    glUniform4fv(mesh_.loc("uPointPos"), kMaxPoint, l.pointPos);
    glUniform3fv(mesh_.loc("uPointColor"), kMaxPoint, l.pointColor);
    glUniform4fv(mesh_.loc("uPointSpot"), kMaxPoint, l.pointSpot);
}

void GlRenderer::drawMeshes(const eng::RenderFrame& f, bool blended) {
    std::vector<std::pair<float, size_t>> order;
    for (size_t i = 0; i < f.meshes.size(); ++i) {
        bool isBlended = f.meshes[i].blend != eng::BlendMode::Opaque;
        if (isBlended != blended) continue;
        const eng::Mat4& m = f.meshes[i].model;
        order.emplace_back(viewDepth(f.view, {m.m[12], m.m[13], m.m[14]}), i);
    }
    if (order.empty()) return;
    if (blended)  // far to near; ties keep the frame's order
        std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });

    eng::Mat4 viewProj = f.projection * f.view;
    glUseProgram(mesh_.id);
    glUniformMatrix4fv(mesh_.loc("uViewProj"), 1, GL_FALSE, viewProj.m);
    setLights();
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
    for (const auto& [depth, i] : order) {
        const eng::MeshDraw& d = f.meshes[i];
        const GpuMesh* gm = mesh(d.mesh);
        if (!gm) continue;
        const GpuTexture* gt = texture(d.texture);
        glBindTexture(GL_TEXTURE_2D, gt ? gt->id : whiteTexture_);
        if (gm->closed) {
            glEnable(GL_CULL_FACE);
            glCullFace(GL_BACK);
            // Mesh triangles appear clockwise from the front in this left-handed world; a
            // mirroring model matrix turns them round.
            glFrontFace(det3(d.model) >= 0 ? GL_CW : GL_CCW);
        } else {
            glDisable(GL_CULL_FACE);
            glFrontFace(det3(d.model) >= 0 ? GL_CW : GL_CCW);
        }
        if (blended) {
            if (d.blend == eng::BlendMode::Additive) glBlendFuncSeparate(GL_ONE, GL_ONE, GL_ZERO, GL_ONE);
            else glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
        }
        float nm[9];
        normalMatrix(d.model, nm);
        glUniformMatrix4fv(mesh_.loc("uModel"), 1, GL_FALSE, d.model.m);
        glUniformMatrix3fv(mesh_.loc("uNormalMatrix"), 1, GL_FALSE, nm);
        glUniform4f(mesh_.loc("uUvTransform"), d.textureScale.x, d.textureScale.y, d.textureOffset.x, d.textureOffset.y);
        glUniform4f(mesh_.loc("uColor"), d.color.r, d.color.g, d.color.b, d.color.a);
        glUniform1i(mesh_.loc("uLit"), d.lit ? 1 : 0);
        glUniform1f(mesh_.loc("uSpecular"), d.specular);
        glUniform1i(mesh_.loc("uAdditive"), d.blend == eng::BlendMode::Additive ? 1 : 0);
        glBindVertexArray(gm->vao);
        glDrawElements(GL_TRIANGLES, gm->indexCount, GL_UNSIGNED_INT, nullptr);
        ++stats_.drawCalls;
        ++stats_.meshes;
    }
    glBindVertexArray(emptyVao_);
    glDisable(GL_CULL_FACE);
    glDisable(GL_POLYGON_OFFSET_FILL);
}

void GlRenderer::drawParticles(const eng::RenderFrame& f) {
    // Alpha batches far to near by their mean depth, then the additive ones.
    std::vector<std::pair<float, size_t>> alpha;
    std::vector<size_t> additive;
    for (size_t i = 0; i < f.particles.size(); ++i) {
        const eng::ParticleBatch& b = f.particles[i];
        if (b.particles.empty()) continue;
        if (b.blend == eng::BlendMode::Additive) {
            additive.push_back(i);
            continue;
        }
        double sum = 0;
        for (const eng::ParticleVertex& p : b.particles) sum += viewDepth(f.view, p.position);
        alpha.emplace_back(float(sum / double(b.particles.size())), i);
    }
    if (alpha.empty() && additive.empty()) return;
    std::stable_sort(alpha.begin(), alpha.end(), [](const auto& a, const auto& b) { return a.first > b.first; });

    glUseProgram(particle_.id);
    glUniformMatrix4fv(particle_.loc("uView"), 1, GL_FALSE, f.view.m);
    glUniformMatrix4fv(particle_.loc("uProjection"), 1, GL_FALSE, f.projection.m);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glDisable(GL_CULL_FACE);

    size_t slot = 0;
    std::vector<std::pair<float, uint32_t>> keys;
    auto draw = [&](const eng::ParticleBatch& b, bool additiveBlend) {
        const size_t bytes = b.particles.size() * sizeof(eng::ParticleVertex);
        const void* data = b.particles.data();
        if (!additiveBlend) {
            keys.clear();
            for (size_t i = 0; i < b.particles.size(); ++i)
                keys.emplace_back(viewDepth(f.view, b.particles[i].position), uint32_t(i));
            std::sort(keys.begin(), keys.end(), [](const auto& a, const auto& c) {
                return a.first != c.first ? a.first > c.first : a.second < c.second;
            });
            scratch_.resize(bytes);
            auto* out = reinterpret_cast<eng::ParticleVertex*>(scratch_.data());
            // Smoke takes its light here, once per puff; additive batches are light
            // themselves and go up untouched.
            for (size_t i = 0; i < keys.size(); ++i) {
                eng::ParticleVertex& v = out[i];
                v = b.particles[keys[i].second];
                eng::Vec3 l = lights_.smokeLight(v.position, v.size * 0.5f);
                v.color.r *= l.x, v.color.g *= l.y, v.color.b *= l.z;
            }
            data = scratch_.data();
        }
        InstanceBuffer& ib = instanceBuffer(slot++);
        glBindBuffer(GL_ARRAY_BUFFER, ib.vbo);
        if (bytes > ib.capacity) ib.capacity = std::max(bytes, ib.capacity * 2);
        // A fresh store each frame (orphaning): the driver need not wait for last frame's draw.
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(ib.capacity), nullptr, GL_STREAM_DRAW);
        glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), data);
        const GpuTexture* gt = texture(b.texture);
        glBindTexture(GL_TEXTURE_2D, gt ? gt->id : whiteTexture_);
        glUniform1i(particle_.loc("uUseTex"), gt ? 1 : 0);
        glUniform1f(particle_.loc("uHot"), gt ? gt->hot : 0.25f);
        glUniform1i(particle_.loc("uAdditive"), additiveBlend ? 1 : 0);
        if (additiveBlend) glBlendFuncSeparate(GL_ONE, GL_ONE, GL_ZERO, GL_ONE);
        else glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
        glBindVertexArray(ib.vao);
        glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, GLsizei(b.particles.size()));
        ++stats_.drawCalls;
        stats_.particles += int(b.particles.size());
    };
    for (const auto& [depth, i] : alpha) draw(f.particles[i], false);
    for (size_t i : additive) draw(f.particles[i], true);
    glBindVertexArray(emptyVao_);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

bool GlRenderer::readPixels(std::vector<uint8_t>& rgba, int& w, int& h) {
    w = width_;
    h = height_;
    rgba.assign(size_t(w) * size_t(h) * 4, 0);
    if (w == 0 || h == 0) return true;
    unsigned source = resolve_ ? resolve_ : framebuffer_;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
    glReadBuffer(source ? GL_COLOR_ATTACHMENT0 : GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    std::vector<uint8_t> raw(rgba.size());
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    if (glGetError() != GL_NO_ERROR) return false;
    const size_t row = size_t(w) * 4;
    for (int y = 0; y < h; ++y) std::memcpy(&rgba[size_t(y) * row], &raw[size_t(h - 1 - y) * row], row);
    return true;
}

}  // namespace backend
