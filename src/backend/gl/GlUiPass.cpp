#include "backend/gl/GlUiPass.h"

#include "backend/gl/GlApi.h"

#include <cstddef>

#include "backend/gl/GlProgram.h"
#include "engine/ui/UiAtlas.h"
#include "engine/ui/UiSystem.h"

namespace backend {

namespace {

const char* kVertex = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aClip;
uniform vec2 uScreen;
uniform vec2 uAtlasSize;
out vec2 vUv;
out vec4 vColor;
flat out vec4 vClip;
void main() {
    vUv = aUv / uAtlasSize;
    vColor = aColor;
    vClip = aClip;
    gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* kFragment = R"(
in vec2 vUv;
in vec4 vColor;
flat in vec4 vClip;
uniform sampler2D uAtlas;
out vec4 fragColor;
void main() {
    vec2 p = gl_FragCoord.xy;
    if (p.x < vClip.x || p.y < vClip.y || p.x > vClip.z || p.y > vClip.w) discard;
    fragColor = texture(uAtlas, vUv) * vColor;
}
)";

}  // namespace

std::unique_ptr<GlUiPass> GlUiPass::create(std::string* error) {
    std::unique_ptr<GlUiPass> p(new GlUiPass());
    p->program_ = linkProgram(kVertex, kFragment, error);
    if (!p->program_) {
        if (error) *error = "UI " + *error;
        return nullptr;
    }
    p->locScreen_ = glGetUniformLocation(p->program_, "uScreen");
    p->locAtlasSize_ = glGetUniformLocation(p->program_, "uAtlasSize");
    p->locAtlas_ = glGetUniformLocation(p->program_, "uAtlas");
    glGenVertexArrays(1, &p->vao_);
    glBindVertexArray(p->vao_);
    glGenBuffers(1, &p->vbo_);
    glGenBuffers(1, &p->ibo_);
    glBindBuffer(GL_ARRAY_BUFFER, p->vbo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, p->ibo_);
    const GLsizei stride = sizeof(eng::UiDrawVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(eng::UiDrawVertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(eng::UiDrawVertex, u)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<void*>(offsetof(eng::UiDrawVertex, r)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(eng::UiDrawVertex, clipMinX)));
    glBindVertexArray(0);
    glGenTextures(1, &p->texture_);
    return p;
}

GlUiPass::~GlUiPass() {
    if (texture_) glDeleteTextures(1, &texture_);
    if (vbo_) glDeleteBuffers(1, &vbo_);
    if (ibo_) glDeleteBuffers(1, &ibo_);
    if (vao_) glDeleteVertexArrays(1, &vao_);
    if (program_) glDeleteProgram(program_);
}

void GlUiPass::uploadAtlas() {
    const eng::UiAtlas& a = eng::UiAtlas::get();
    if (a.version() == atlasVersion_ && a.sizeVersion() == atlasSizeVersion_) return;
    glBindTexture(GL_TEXTURE_2D, texture_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (a.sizeVersion() != atlasSizeVersion_) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, a.width(), a.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     a.pixels().data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    } else if (int y0, y1; a.changedRows(atlasVersion_, y0, y1)) {
        // Only the rows new glyphs and sprites went into.
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, y0, a.width(), y1 - y0, GL_RGBA, GL_UNSIGNED_BYTE,
                        a.pixels().data() + size_t(y0) * size_t(a.width()) * 4);
    }
    atlasVersion_ = a.version();
    atlasSizeVersion_ = a.sizeVersion();
}

int GlUiPass::draw(const eng::UiDrawList& list, int w, int h) {
    if (list.empty() || w <= 0 || h <= 0) return 0;
    glActiveTexture(GL_TEXTURE0);
    uploadAtlas();
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    glUseProgram(program_);
    glUniform2f(locScreen_, float(w), float(h));
    const eng::UiAtlas& a = eng::UiAtlas::get();
    glUniform2f(locAtlasSize_, float(a.width()), float(a.height()));
    glUniform1i(locAtlas_, 0);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glBindVertexArray(vao_);
    size_t vb = list.vertices.size() * sizeof(eng::UiDrawVertex), ib = list.indices.size() * sizeof(uint32_t);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    if (vb > vboBytes_) vboBytes_ = vb * 2;
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vboBytes_), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(vb), list.vertices.data());
    if (ib > iboBytes_) iboBytes_ = ib * 2;
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(iboBytes_), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, GLsizeiptr(ib), list.indices.data());
    int calls = 0;
    for (const eng::UiDrawBatch& b : list.batches) {
        if (b.indexCount == 0) continue;
        glDrawElements(GL_TRIANGLES, GLsizei(b.indexCount), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(size_t(b.firstIndex) * sizeof(uint32_t)));
        ++calls;
    }
    glBindVertexArray(0);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    return calls;
}

}  // namespace backend
