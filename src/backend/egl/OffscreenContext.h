// A headless OpenGL 3.3 core context through EGL, and a renderer drawing into an
// offscreen framebuffer with it. Needs no display server and no GPU.
//
// The context comes from Mesa's surfaceless platform (EGL_PLATFORM_SURFACELESS_MESA)
// when the EGL library offers it, else from the default display; it is made current
// with no surface (EGL_KHR_surfaceless_context; a 1x1 pbuffer where that is missing).
// Unless the caller has set LIBGL_ALWAYS_SOFTWARE itself, it is set to 1 before EGL
// starts, so headless frames come from llvmpipe on every machine: llvmpipe's output
// does not depend on its thread count, which is what golden images need.
//
// Usage:
//   std::string err;
//   auto r = backend::OffscreenContext::createOffscreenRenderer(640, 360, &err);
//   if (!r) { report err; }
//   r->render(frame);
//   r->readPixels(rgba, w, h);
//
// The context is made current on the calling thread when created and stays so; use
// one thread per offscreen renderer. Several may exist one after another or side by
// side on a thread (each owns its context and makes it current when called). The EGL
// display is opened on first use and kept for the life of the process.
//
// startOffscreenRenderer makes one on a thread of its own while the caller goes on
// (opening the display and linking the programs is most of a headless start-up); it
// comes back with no context current anywhere, and the thread that first calls it
// makes it current there and keeps it.
#pragma once
#include <future>
#include <memory>
#include <string>

#include "backend/gl/Renderer.h"

namespace backend {

class OffscreenContext {
public:
    /// A current headless GL 3.3 core context, or nullptr with the reason in `error`.
    static std::unique_ptr<OffscreenContext> create(std::string* error);
    /// A GlRenderer drawing into a w x h framebuffer (RGBA8 colour, 24-bit depth) of
    /// its own offscreen context, at the high quality preset multisampled `samples`
    /// times (1 = no multisampling; setQuality changes it); resize reallocates the
    /// framebuffer. nullptr and `error` when EGL or GL cannot be had.
    static std::unique_ptr<Renderer> createOffscreenRenderer(int w, int h, std::string* error, int samples = 4);
    struct Made {
        std::unique_ptr<Renderer> renderer;
        std::string error;  // why there is none
    };
    /// createOffscreenRenderer on a thread of its own; see the top of this file.
    static std::future<Made> startOffscreenRenderer(int w, int h, int samples = 4);

    /// Makes this context current on the calling thread.
    bool makeCurrent();
    /// Leaves the calling thread with no context current, if this one was.
    void release();
    /// "OpenGL renderer / version" as the driver names them, e.g. "llvmpipe (LLVM 15.0.6, 256 bits) / 4.5 (Core Profile) Mesa 22.3.6".
    std::string description() const;
    /// The EGLContext, as an opaque pointer (this header does not include EGL).
    void* eglContext() const { return context_; }
    ~OffscreenContext();
    OffscreenContext(const OffscreenContext&) = delete;
    OffscreenContext& operator=(const OffscreenContext&) = delete;

private:
    OffscreenContext() = default;
    void* display_ = nullptr;
    void* context_ = nullptr;
    void* surface_ = nullptr;  // only when surfaceless contexts are not offered
};

}  // namespace backend
