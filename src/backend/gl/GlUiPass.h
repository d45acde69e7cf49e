// The UI pass: draws an eng::UiDrawList over the frame, about one draw call per batch,
// every batch textured from the UI atlas (eng::UiAtlas), uploaded again only when
// it changed. Screen pixels map straight to the target; each vertex carries its
// clip box and fragments outside it are dropped, so masks cost no extra draws.
// Fill is what the pass costs on a software rasteriser, so triangles that are fully
// transparent are left out, and a large run of plain colour that no mask clips (a dim)
// gets a draw of its own with a program that reads no texture; a plain colour over
// the whole screen under everything else can go into the renderer's composite (cover),
// and so can the first-run guide's dim with its hole, what lies under it dimmed here.
// Needs the renderer's current GL 3.3 context for its whole life.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace eng {
struct UiDrawList;
}

namespace backend {

class GlUiPass {
public:
    /// Compiles the program in the current context; nullptr and `error` on failure.
    static std::unique_ptr<GlUiPass> create(std::string* error);
    ~GlUiPass();
    /// When the list begins with one colour over the whole screen (the dim behind a
    /// menu), that colour, straight alpha: the renderer can lay it on in its composite,
    /// and draw() with `coverDone` leaves it out.
    static bool cover(const eng::UiDrawList& list, int w, int h, float rgba[4]);
    /// A dim of black over the whole screen but one rectangle (the first-run guide's),
    /// drawn as cells: what it leaves of the light outside the hole, the hole in pixels
    /// (x0, y0, x1, y1, origin bottom-left) and its triangles' indices in the list.
    struct Dim {
        float factor = 1;
        float hole[4] = {};
        uint32_t first = 0, count = 0;
    };
    /// Finds such a dim; the renderer can apply it to the scene, and draw() with it
    /// dims what is drawn before it in the shader and leaves its cells out.
    static bool findDim(const eng::UiDrawList& list, int w, int h, Dim& dim);
    /// Draws the list into the bound framebuffer of `w` x `h` pixels; returns the draw calls made.
    int draw(const eng::UiDrawList& list, int w, int h, bool coverDone = false, const Dim* dim = nullptr);

private:
    GlUiPass() = default;
    struct Program {
        unsigned id = 0;
        int screen = -1, atlasSize = -1, atlas = -1, dim = -1, dimHole = -1;
    };
    // A run of triangles drawn with one call, in draw order.
    struct Run {
        uint32_t first = 0, count = 0;  // in indices_
        bool plain = false;
        bool dimmed = false;  // under a dim that is not drawn
        double area = 0;  // pixels
    };
    void uploadAtlas();
    void planRuns(const eng::UiDrawList& list, int w, int h, bool coverDone, const Dim* dim);
    Program programs_[2];  // textured, plain
    unsigned vao_ = 0, vbo_ = 0, ibo_ = 0, texture_ = 0;
    std::vector<uint32_t> indices_;
    std::vector<Run> runs_;
    uint64_t atlasVersion_ = 0, atlasSizeVersion_ = 0;
    size_t vboBytes_ = 0, iboBytes_ = 0;
};

}  // namespace backend
