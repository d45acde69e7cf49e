// The renderer interface the application draws through, and its null twin.
//
// A renderer takes one eng::RenderFrame per frame and draws it into its target (a
// window's default framebuffer or an offscreen framebuffer). It never sees the scene:
// the frame is plain data. All calls come from the thread that owns the renderer's
// GL context (the main thread).
//
// NullRenderer draws nothing; tests and headless runs without frames use it. Its
// readPixels gives an opaque black image of the last size it was given (by the
// constructor, resize, or the size a rendered frame states).
#pragma once
#include <cstdint>
#include <vector>

#include "engine/render/RenderFrame.h"

namespace backend {

class Renderer {
public:
    virtual ~Renderer();
    /// Draws the frame into the target; the target's size is the one last given to resize.
    virtual void render(const eng::RenderFrame& frame) = 0;
    /// Reads the last rendered image: RGBA8 rows top to bottom. False if nothing can be read.
    virtual bool readPixels(std::vector<uint8_t>& rgba, int& w, int& h) = 0;
    /// New target size in pixels (window drawable or offscreen framebuffer).
    virtual void resize(int w, int h) = 0;
};

class NullRenderer final : public Renderer {
public:
    explicit NullRenderer(int w = 0, int h = 0) : w_(w), h_(h) {}
    /// Only remembers the frame's size when it states one.
    void render(const eng::RenderFrame& frame) override;
    /// An opaque black image of the last size.
    bool readPixels(std::vector<uint8_t>& rgba, int& w, int& h) override;
    void resize(int w, int h) override;

private:
    int w_, h_;
};

}  // namespace backend
