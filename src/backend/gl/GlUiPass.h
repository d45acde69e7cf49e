// The UI pass: draws an eng::UiDrawList over the frame, one draw call per batch,
// every batch textured from the UI atlas (eng::UiAtlas), uploaded again only when
// it changed. Screen pixels map straight to the target; each vertex carries its
// clip box and fragments outside it are dropped, so masks cost no extra draws.
// Needs the renderer's current GL 3.3 context for its whole life.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace eng {
struct UiDrawList;
}

namespace backend {

class GlUiPass {
public:
    /// Compiles the program in the current context; nullptr and `error` on failure.
    static std::unique_ptr<GlUiPass> create(std::string* error);
    ~GlUiPass();
    /// Draws the list into the bound framebuffer of `w` x `h` pixels; returns the draw calls made.
    int draw(const eng::UiDrawList& list, int w, int h);

private:
    GlUiPass() = default;
    void uploadAtlas();
    unsigned program_ = 0, vao_ = 0, vbo_ = 0, ibo_ = 0, texture_ = 0;
    int locScreen_ = -1, locAtlasSize_ = -1, locAtlas_ = -1;
    uint64_t atlasVersion_ = 0, atlasSizeVersion_ = 0;
    size_t vboBytes_ = 0, iboBytes_ = 0;
};

}  // namespace backend
