/*
 * Turns a UI draw list into few indexed draws by sorting its triangles into plain and textured
 * runs. The static searches cover() and findDim() only read the list, and what they find goes back
 * into draw() with that same list, since a Dim holds index positions in it. draw() has planRuns()
 * fill indices_ and runs_, brings the atlas texture up to date, uploads vertices and indices, then
 * issues one call per run with the program of its kind. The two programs differ only in the PLAIN
 * define and share one vertex layout. Vertex positions, clip boxes and the dim's hole are all in
 * target pixels.
 */
#include "backend/gl/GlUiPass.h"

#include "backend/gl/GlApi.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

#include "backend/gl/GlProgram.h"
#include "engine/ui/UiAtlas.h"
#include "engine/ui/UiSystem.h"

namespace backend {

namespace {

// The attribute locations must match those set up in create(). Positions go from pixels to clip
// space, so on an 800 pixel wide target x = 200 becomes -0.5. The clip box passes through flat and
// in pixels because the fragment stage compares it with gl_FragCoord.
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

// PLAIN: for runs of plain colour (the atlas's white corner) that no mask clips, which
// need no texture read and no clip test; on a software rasteriser those are most of a
// big dim's cost.
const char* kFragment = R"(
in vec2 vUv;
in vec4 vColor;
flat in vec4 vClip;
uniform sampler2D uAtlas;
out vec4 fragColor;
)" FW_GLSL_DIM_AT R"(  // uDim is 1 unless a dim is drawn elsewhere
void main() {
    vec2 q = gl_FragCoord.xy;
    float dim = dimAt(q);
#if PLAIN
    fragColor = vColor;
#else
    if (q.x < vClip.x || q.y < vClip.y || q.x > vClip.z || q.y > vClip.w) discard;
    fragColor = texture(uAtlas, vUv) * vColor;
#endif
    fragColor.rgb *= dim;
}
)";

// Atlas pixels whose bilinear samples are all white (UiAtlas: the top-left 4 x 4).
constexpr float kWhiteUpTo = 3.5f;
// Plain runs smaller than this share of the screen stay in the textured draw: a draw of
// their own would cost more than the texture reads it saves.
constexpr double kPlainRunShare = 1.0 / 32;

bool plainVertex(const eng::UiDrawVertex& v) { return v.u >= 0 && v.v >= 0 && v.u <= kWhiteUpTo && v.v <= kWhiteUpTo; }
// The clip box has to hold the whole target, not just the triangle, so the plain program can leave
// out the discard test.
bool unclipped(const eng::UiDrawVertex& v, int w, int h) {
    return v.clipMinX <= 0 && v.clipMinY <= 0 && v.clipMaxX >= float(w) && v.clipMaxY >= float(h);
}

}  // namespace

// On failure the half-built object is destroyed on return, and its destructor releases whatever
// ids were already made.
std::unique_ptr<GlUiPass> GlUiPass::create(std::string* error) {
    std::unique_ptr<GlUiPass> p(new GlUiPass());
    // Index 0 is the textured program and 1 the plain one; draw() picks by the same numbers.
    for (int plain = 0; plain < 2; ++plain) {
        Program& prog = p->programs_[plain];
        const std::string source = std::string("#define PLAIN ") + (plain ? "1" : "0") + "\n" + kFragment;
        prog.id = linkProgram(kVertex, source.c_str(), error);
        if (!prog.id) {
            if (error) *error = "UI " + *error;
            return nullptr;
        }
        // A uniform the linker dropped, such as the atlas in the plain program, gets location -1.
        // GL ignores writes to -1, so draw() can set the same uniforms on both programs.
        prog.screen = glGetUniformLocation(prog.id, "uScreen");
        prog.atlasSize = glGetUniformLocation(prog.id, "uAtlasSize");
        prog.atlas = glGetUniformLocation(prog.id, "uAtlas");
        prog.dim = glGetUniformLocation(prog.id, "uDim");
        prog.dimHole = glGetUniformLocation(prog.id, "uDimHole");
    }
    glGenVertexArrays(1, &p->vao_);
    glBindVertexArray(p->vao_);
    glGenBuffers(1, &p->vbo_);
    glGenBuffers(1, &p->ibo_);
    glBindBuffer(GL_ARRAY_BUFFER, p->vbo_);
    // The vertex array object remembers this index buffer binding, and each attribute pointer
    // below captures the vertex buffer bound at that moment. Both buffers must therefore be bound
    // before the pointers are set, and draw() needs only the vertex array.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, p->ibo_);
    const GLsizei stride = sizeof(eng::UiDrawVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(eng::UiDrawVertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(eng::UiDrawVertex, u)));
    glEnableVertexAttribArray(2);
    // Reads four bytes starting at r and normalises them, so 255 arrives as 1.0. The colour
    // channels must stay adjacent and in this order in UiDrawVertex.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<void*>(offsetof(eng::UiDrawVertex, r)));
    glEnableVertexAttribArray(3);
    // Four floats from clipMinX on, which the shader reads as min x, min y, max x, max y; the
    // fields' order in the struct matters.
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(eng::UiDrawVertex, clipMinX)));
    glBindVertexArray(0);
    glGenTextures(1, &p->texture_);
    return p;
}

// The ids start at 0, so the checks skip whatever create() did not get to. The context must still
// be current here.
GlUiPass::~GlUiPass() {
    if (texture_) glDeleteTextures(1, &texture_);
    if (vbo_) glDeleteBuffers(1, &vbo_);
    if (ibo_) glDeleteBuffers(1, &ibo_);
    if (vao_) glDeleteVertexArrays(1, &vao_);
    for (const Program& p : programs_)
        if (p.id) glDeleteProgram(p.id);
}

// Compares the atlas's two versions with those last uploaded: a new size version needs new
// storage, a new content version only the changed rows.
void GlUiPass::uploadAtlas() {
    const eng::UiAtlas& a = eng::UiAtlas::get();
    if (a.version() == atlasVersion_ && a.sizeVersion() == atlasSizeVersion_) return;
    glBindTexture(GL_TEXTURE_2D, texture_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (a.sizeVersion() != atlasSizeVersion_) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, a.width(), a.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     a.pixels().data());
        // The texture has a single level, and GL's default minifying filter expects mipmaps,
        // without which the texture would be incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    } else if (int y0, y1; a.changedRows(atlasVersion_, y0, y1)) {
        // Only the rows new glyphs and sprites went into.
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, y0, a.width(), y1 - y0, GL_RGBA, GL_UNSIGNED_BYTE,
                        a.pixels().data() + size_t(y0) * size_t(a.width()) * 4);
    }
    // Recorded after either kind of upload, so the next call returns early until the atlas changes
    // again.
    atlasVersion_ = a.version();
    atlasSizeVersion_ = a.sizeVersion();
}

// Looks only at the first six indices of the first batch that has any, and writes rgba only on
// success.
bool GlUiPass::cover(const eng::UiDrawList& list, int w, int h, float rgba[4]) {
    const eng::UiDrawBatch* first = nullptr;
    for (const eng::UiDrawBatch& b : list.batches)
        if (b.indexCount > 0) {
            first = &b;
            break;
        }
    if (!first || first->indexCount < 6 || w <= 0 || h <= 0) return false;
    // Two triangles of one plain colour, unclipped, that tile the screen's rectangle.
    const uint32_t* idx = &list.indices[first->firstIndex];
    // The first corner's colour is the reference that all six corners must match exactly.
    const eng::UiDrawVertex& c0 = list.vertices[idx[0]];
    float minX = c0.x, minY = c0.y, maxX = c0.x, maxY = c0.y;
    double area = 0;
    for (int t = 0; t < 2; ++t) {
        const eng::UiDrawVertex* v[3];
        for (int k = 0; k < 3; ++k) v[k] = &list.vertices[idx[t * 3 + k]];
        for (const eng::UiDrawVertex* p : v) {
            if (!plainVertex(*p) || p->r != c0.r || p->g != c0.g || p->b != c0.b || p->a != c0.a) return false;
            if (!unclipped(*p, w, h)) return false;
            minX = std::min(minX, p->x), minY = std::min(minY, p->y);
            maxX = std::max(maxX, p->x), maxY = std::max(maxY, p->y);
        }
        // Half the cross product of two edges is the triangle's area; the absolute value makes
        // either winding count.
        area += std::fabs(double(v[1]->x - v[0]->x) * double(v[2]->y - v[0]->y) -
                          double(v[2]->x - v[0]->x) * double(v[1]->y - v[0]->y)) * 0.5;
    }
    const float slack = 0.01f;
    // The corners' bounding box must meet the screen's edges within 0.01 pixel and the areas must
    // add up to the screen within one pixel: at 800 x 600, two halves of 240000 make 480000.
    if (std::fabs(minX) > slack || std::fabs(minY) > slack || std::fabs(maxX - float(w)) > slack ||
        std::fabs(maxY - float(h)) > slack || std::fabs(area - double(w) * double(h)) > 1.0)
        return false;
    rgba[0] = float(c0.r) / 255, rgba[1] = float(c0.g) / 255, rgba[2] = float(c0.b) / 255, rgba[3] = float(c0.a) / 255;
    return true;
}

// Collects runs of neighbouring black triangles of one alpha within a batch and tests each large
// enough run as a grid with one empty cell. The first run that passes fills dim; otherwise dim is
// left alone.
bool GlUiPass::findDim(const eng::UiDrawList& list, int w, int h, Dim& dim) {
    if (w <= 0 || h <= 0) return false;
    const double screen = double(w) * double(h);
    auto black = [&](const eng::UiDrawVertex& v, uint8_t a) {
        return v.r == 0 && v.g == 0 && v.b == 0 && v.a == a && plainVertex(v) && unclipped(v, w, h);
    };
    // Does the run of triangles [first, first + count) tile the screen but one cell?
    auto check = [&](uint32_t first, uint32_t count) {
        const float eps = 0.01f;
        std::vector<float> xs, ys;
        for (uint32_t k = first; k < first + count; ++k) {
            const eng::UiDrawVertex& v = list.vertices[list.indices[k]];
            xs.push_back(v.x), ys.push_back(v.y);
        }
        for (auto* l : {&xs, &ys}) {
            std::sort(l->begin(), l->end());
            l->erase(std::unique(l->begin(), l->end(), [&](float a, float b) { return b - a < eps; }), l->end());
        }
        // Fewer than two lines make no cell, and the cap on crossings bounds the work spent on
        // runs that are not such a dim.
        if (xs.size() < 2 || ys.size() < 2 || xs.size() * ys.size() > 400) return false;
        if (std::fabs(xs.front()) > eps || std::fabs(ys.front()) > eps || std::fabs(xs.back() - float(w)) > eps ||
            std::fabs(ys.back() - float(h)) > eps)
            return false;
        const size_t nx = xs.size() - 1;
        std::vector<double> filled(nx * (ys.size() - 1), 0.0);
        auto cellOf = [&](const std::vector<float>& l, float a, float b) {  // the cell holding [a, b]
            size_t i = size_t(std::upper_bound(l.begin(), l.end(), (a + b) * 0.5f) - l.begin());
            if (i == 0 || i >= l.size()) return size_t(-1);
            return l[i - 1] <= a + eps && b <= l[i] + eps ? i - 1 : size_t(-1);
        };
        for (uint32_t k = first; k < first + count; k += 3) {
            const eng::UiDrawVertex &a = list.vertices[list.indices[k]], &b = list.vertices[list.indices[k + 1]],
                                    &c = list.vertices[list.indices[k + 2]];
            const size_t cx = cellOf(xs, std::min({a.x, b.x, c.x}), std::max({a.x, b.x, c.x}));
            const size_t cy = cellOf(ys, std::min({a.y, b.y, c.y}), std::max({a.y, b.y, c.y}));
            if (cx == size_t(-1) || cy == size_t(-1)) return false;
            // Adds the triangle's area to its cell, so a 200 x 100 cell is full when its two
            // halves bring 10000 each.
            filled[cy * nx + cx] +=
                std::fabs(double(b.x - a.x) * double(c.y - a.y) - double(c.x - a.x) * double(b.y - a.y)) * 0.5;
        }
        int empty = -1;
        for (size_t i = 0; i < filled.size(); ++i) {
            // Cells are stored row by row, so i % nx is the column and i / nx the row. With three
            // columns, cell 4 is column 1 of row 1.
            const double cell = double(xs[i % nx + 1] - xs[i % nx]) * double(ys[i / nx + 1] - ys[i / nx]);
            if (filled[i] == 0) {
                if (empty >= 0) return false;  // one hole only
                empty = int(i);
            } else if (std::fabs(filled[i] - cell) > 0.5 + cell * 1e-4) {
                return false;  // a cell part covered, or twice
            }
        }
        // With no empty cell the run covers the whole screen, which is not the shape sought here.
        if (empty < 0) return false;
        const size_t ex = size_t(empty) % nx, ey = size_t(empty) / nx;
        dim.hole[0] = xs[ex], dim.hole[1] = ys[ey], dim.hole[2] = xs[ex + 1], dim.hole[3] = ys[ey + 1];
        return true;
    };
    for (const eng::UiDrawBatch& b : list.batches)
        for (uint32_t t = 0; t + 2 < b.indexCount;) {
            const uint32_t start = b.firstIndex + t;
            const uint8_t a = list.vertices[list.indices[start]].a;
            uint32_t end = start;
            double area = 0;
            // The run grows while all three corners are black with the first corner's alpha. A
            // first alpha of 0 ends it at once, since such triangles darken nothing.
            while (end + 2 < b.firstIndex + b.indexCount && a > 0 && black(list.vertices[list.indices[end]], a) &&
                   black(list.vertices[list.indices[end + 1]], a) && black(list.vertices[list.indices[end + 2]], a)) {
                const eng::UiDrawVertex &p = list.vertices[list.indices[end]], &q = list.vertices[list.indices[end + 1]],
                                        &r = list.vertices[list.indices[end + 2]];
                area += std::fabs(double(q.x - p.x) * double(r.y - p.y) - double(r.x - p.x) * double(q.y - p.y)) * 0.5;
                end += 3;
            }
            if (end == start) {
                t += 3;
                continue;
            }
            // The cheap area test comes first, so the grid is built only for runs covering at
            // least a quarter of the screen.
            if (area >= screen * 0.25 && check(start, end - start)) {
                // Blending black with alpha a leaves 1 - a / 255 of what is behind: an alpha of
                // 153 gives 0.4.
                dim.factor = 1 - float(a) / 255;
                dim.first = start, dim.count = end - start;
                return true;
            }
            // A run that fails is skipped whole, and the search goes on at the triangle that ended
            // it.
            t = end - b.firstIndex;
        }
    return false;
}

// Rebuilds indices_ and runs_ from the list. Triangles keep their order, as blending depends on
// it, and each run is a contiguous stretch of indices_.
void GlUiPass::planRuns(const eng::UiDrawList& list, int w, int h, bool coverDone, const Dim* dim) {
    indices_.clear();
    runs_.clear();
    const double screen = double(w) * double(h);
    bool skipCover = coverDone;
    for (const eng::UiDrawBatch& b : list.batches) {
        // Marks where this batch's runs begin; runs are neither extended nor merged across it.
        const size_t firstRun = runs_.size();
        uint32_t t0 = 0;
        if (skipCover && b.indexCount > 0) t0 = 6, skipCover = false;  // the two triangles cover() found
        // Every triangle that shows, as runs of one kind (plain or textured) in draw order.
        for (uint32_t t = t0; t + 2 < b.indexCount; t += 3) {
            const uint32_t at = b.firstIndex + t;
            if (dim && at >= dim->first && at < dim->first + dim->count) continue;  // the dim's own cells
            // Only triangles listed before the dim lie under it and get its factor; those after it
            // are drawn at full brightness.
            const bool dimmed = dim && at < dim->first;
            const uint32_t* tri = &list.indices[at];
            const eng::UiDrawVertex &a = list.vertices[tri[0]], &c = list.vertices[tri[1]], &d = list.vertices[tri[2]];
            if (a.a == 0 && c.a == 0 && d.a == 0) continue;  // adds nothing over what is there
            const bool plain = plainVertex(a) && plainVertex(c) && plainVertex(d) && unclipped(a, w, h) &&
                               unclipped(c, w, h) && unclipped(d, w, h);
            const double area = std::fabs(double(c.x - a.x) * double(d.y - a.y) - double(d.x - a.x) * double(c.y - a.y)) * 0.5;
            // A change of kind or of dimming starts a new run at the current end of indices_.
            if (runs_.size() == firstRun || runs_.back().plain != plain || runs_.back().dimmed != dimmed)
                runs_.push_back({uint32_t(indices_.size()), 0, plain, dimmed, 0});
            indices_.insert(indices_.end(), tri, tri + 3);
            runs_.back().count += 3;
            runs_.back().area += area;
        }
        // Small plain runs go back into the textured draws round them.
        size_t out = firstRun;
        // Compacts the batch's runs in place; out never passes i, so no unread run is overwritten.
        // Neighbours lie back to back in indices_, so joining them only adds their counts.
        for (size_t i = firstRun; i < runs_.size(); ++i) {
            Run r = runs_[i];
            // The textured program gives the same colour, as these texels are white. At 1920 x
            // 1080 the limit is 64800 pixels, so a 200 x 200 panel (40000) joins the textured
            // draws round it.
            if (r.plain && r.area < screen * kPlainRunShare) r.plain = false;
            if (out > firstRun && runs_[out - 1].plain == r.plain && runs_[out - 1].dimmed == r.dimmed) {
                runs_[out - 1].count += r.count;
                runs_[out - 1].area += r.area;
            } else {
                runs_[out++] = r;
            }
        }
        runs_.resize(out);
    }
}

// With coverDone, the first six indices of the first non-empty batch are dropped unchecked, so
// pass it only after cover() accepted this list at this size. An empty list or plan returns 0
// before any GL state is touched.
int GlUiPass::draw(const eng::UiDrawList& list, int w, int h, bool coverDone, const Dim* dim) {
    if (list.empty() || w <= 0 || h <= 0) return 0;
    planRuns(list, w, h, coverDone, dim);
    if (runs_.empty()) return 0;
    // Chosen before uploadAtlas(), which binds the atlas texture on whichever unit is active.
    glActiveTexture(GL_TEXTURE0);
    uploadAtlas();
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Straight alpha for the colour, while the target's own alpha is kept as it was.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    const eng::UiAtlas& a = eng::UiAtlas::get();
    for (const Program& p : programs_) {
        glUseProgram(p.id);
        glUniform2f(p.screen, float(w), float(h));
        glUniform2f(p.atlasSize, float(a.width()), float(a.height()));
        glUniform1i(p.atlas, 0);
        // Both programs start undimmed, which is what dimSet assumes below.
        glUniform1f(p.dim, 1);
        if (dim) glUniform4f(p.dimHole, dim->hole[0], dim->hole[1], dim->hole[2], dim->hole[3]);
    }
    // Needed even after uploadAtlas(), which returns without binding when nothing changed.
    glBindTexture(GL_TEXTURE_2D, texture_);
    glBindVertexArray(vao_);
    // The list's vertices go up whole, because the planned indices still point into the full
    // array.
    size_t vb = list.vertices.size() * sizeof(eng::UiDrawVertex), ib = indices_.size() * sizeof(uint32_t);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    // Capacity grows to twice the need and never shrinks, so small changes in the UI keep the same
    // size.
    if (vb > vboBytes_) vboBytes_ = vb * 2;
    // Passing null asks for fresh storage, so the driver need not wait for earlier draws that
    // still read the old contents.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vboBytes_), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(vb), list.vertices.data());
    if (ib > iboBytes_) iboBytes_ = ib * 2;
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(iboBytes_), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, GLsizeiptr(ib), indices_.data());
    int calls = 0;
    int current = -1;
    // Uniform values belong to a program, so the dim state is tracked for each of the two.
    bool dimSet[2] = {};
    for (const Run& r : runs_) {
        if (r.count == 0) continue;
        const int k = r.plain ? 1 : 0;
        if (k != current) glUseProgram(programs_[k].id), current = k;
        if (r.dimmed != dimSet[k]) glUniform1f(programs_[k].dim, r.dimmed ? dim->factor : 1.0f), dimSet[k] = r.dimmed;
        // The last argument is a byte offset into the bound index buffer: a run starting at index
        // 12 begins at byte 48.
        glDrawElements(GL_TRIANGLES, GLsizei(r.count), GL_UNSIGNED_INT, reinterpret_cast<void*>(size_t(r.first) * sizeof(uint32_t)));
        ++calls;
    }
    // Unbinding keeps later index buffer binds out of this vertex array. Blending and depth writes
    // go back to their usual state, while the depth test and face culling stay off.
    glBindVertexArray(0);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    return calls;
}

}  // namespace backend
