/*
 * Opens one EGL display for the whole process and makes OpenGL 3.3 core contexts on it that need
 * no window. Each offscreen renderer owns such a context plus a framebuffer of its own, and hands
 * its drawing to a GlRenderer that targets that framebuffer. A context is current on one thread at
 * a time, so the renderer binds its own before work that touches GL, and the asynchronous path
 * unbinds it on the worker before handing the renderer over. Teardown runs the other way round: GL
 * objects first, while the context is current, then the context, while the display stays open.
 */
#include "backend/egl/OffscreenContext.h"

#include <epoxy/egl.h>
#include "backend/gl/GlApi.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "backend/gl/GlRenderer.h"

namespace backend {
namespace {

// Matches whole names in a space-separated list, so looking for EGL_KHR_image does not accept
// EGL_KHR_image_base. A null list, which eglQueryString returns on failure, counts as having no
// extensions.
bool hasExtension(const char* list, const char* name) {
    if (!list) return false;
    size_t n = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)); p += n)
        if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
    return false;
}

// eglGetError reports the calling thread's latest EGL call and resets the code, so call this
// straight after the failure, before any other EGL call.
std::string eglErrorText(const char* what) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%s failed (EGL error 0x%04x)", what, unsigned(eglGetError()));
    return buf;
}

// The display is opened once and never terminated: displays are shared per platform,
// so eglTerminate would end every other context on it, and Mesa's teardown loses a
// little memory per context it made (the sanitizer build reports it). Contexts are
// still destroyed one by one.
std::mutex gDisplayMutex;
EGLDisplay gDisplay = EGL_NO_DISPLAY;

// Software GL unless the caller chose otherwise: identical frames on every machine.
// Set before any thread of ours may read the environment.
void preferSoftware() { setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0); }

// Tries Mesa's surfaceless platform first, then the default display; what it returns is already
// initialized. The environment is set before the first EGL call, since the driver choice depends
// on it.
EGLDisplay openDisplay(std::string* error) {
    preferSoftware();
    EGLDisplay dpy = EGL_NO_DISPLAY;
    const char* clientExts = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (hasExtension(clientExts, "EGL_MESA_platform_surfaceless") && hasExtension(clientExts, "EGL_EXT_platform_base"))
        dpy = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    // A surfaceless display that will not initialize is treated like a missing one, so the default
    // display still gets its turn.
    if (dpy != EGL_NO_DISPLAY && !eglInitialize(dpy, &major, &minor)) dpy = EGL_NO_DISPLAY;
    if (dpy == EGL_NO_DISPLAY) {
        dpy = eglGetDisplay(EGL_DEFAULT_DISPLAY);
        // Fixed before eglInitialize runs below, so the error text names whichever of the two
        // calls failed.
        const char* step = dpy == EGL_NO_DISPLAY ? "eglGetDisplay" : "eglInitialize";
        if (dpy == EGL_NO_DISPLAY || !eglInitialize(dpy, &major, &minor)) {
            if (error) *error = "no EGL display: neither Mesa's surfaceless platform nor the default display works; " +
                                eglErrorText(step);
            return EGL_NO_DISPLAY;
        }
    }
    return dpy;
}

/// Owns the offscreen context, its framebuffer and the GlRenderer drawing into it.
/// The framebuffer is single-sampled: multisampling and the render scale are the
/// renderer's own (its quality settings), resolved into this output.
class OffscreenRenderer final : public Renderer {
public:
    std::unique_ptr<OffscreenContext> context;
    std::unique_ptr<GlRenderer> gl;
    GLuint fbo = 0, color = 0, depth = 0;

    // Needs the context current. The first call makes the GL names and later calls only give them
    // new storage, so the fbo number passed to GlRenderer stays valid through a resize. Sizes are
    // raised to at least 1 because a zero-sized attachment makes a framebuffer incomplete.
    bool allocate(int w, int h, std::string* error) {
        w = std::max(w, 1);
        h = std::max(h, 1);
        if (!fbo) {
            glGenFramebuffers(1, &fbo);
            glGenRenderbuffers(1, &color);
            glGenRenderbuffers(1, &depth);
        }
        glBindRenderbuffer(GL_RENDERBUFFER, color);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
        glBindRenderbuffer(GL_RENDERBUFFER, depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
        GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        if (status != GL_FRAMEBUFFER_COMPLETE) {
            if (error) *error = "offscreen framebuffer incomplete (status " + std::to_string(status) + ")";
            return false;
        }
        return true;
    }

    // Several offscreen renderers may live on one thread: each call makes its own current.
    void ensureCurrent() {
        // Comparing first spares a needless eglMakeCurrent, which flushes the context it replaces.
        // This is also where a renderer built by startOffscreenRenderer first gets bound to the
        // thread that uses it.
        if (eglGetCurrentContext() != context->eglContext()) context->makeCurrent();
    }
    void render(const eng::RenderFrame& frame) override {
        ensureCurrent();
        gl->render(frame);
    }
    bool readPixels(std::vector<uint8_t>& rgba, int& w, int& h) override {
        ensureCurrent();
        return gl->readPixels(rgba, w, h);
    }
    void resize(int w, int h) override {
        ensureCurrent();
        allocate(w, h, nullptr);
        gl->resize(w, h);
    }
    void setQuality(const eng::QualitySettings& q) override { gl->setQuality(q); }
    void setFloatTargets(bool on) override {
        ensureCurrent();
        gl->setFloatTargets(on);
    }
    void setPointSprites(bool on) override { gl->setPointSprites(on); }
    std::string rendererName() const override { return gl->rendererName(); }
    RenderStats stats() const override { return gl->stats(); }
    bool isSoftware() const override { return gl->isSoftware(); }
    // GL deletes act on the current context, so this one is bound first, and gl goes while it
    // still exists. The context member is destroyed after this body. Without a context nothing
    // else was made, hence the early return.
    ~OffscreenRenderer() override {
        if (!context) return;
        context->makeCurrent();
        gl.reset();
        if (fbo) glDeleteFramebuffers(1, &fbo);
        for (GLuint* r : {&color, &depth})
            if (*r) glDeleteRenderbuffers(1, r);
    }
};

}  // namespace

std::unique_ptr<OffscreenContext> OffscreenContext::create(std::string* error) {
    std::unique_ptr<OffscreenContext> c(new OffscreenContext());
    EGLDisplay dpy;
    {
        // The lock covers both the check and the opening, so two threads starting together share
        // one display. A failed open leaves gDisplay unset, and the next call tries again.
        std::lock_guard<std::mutex> lock(gDisplayMutex);
        if (gDisplay == EGL_NO_DISPLAY) gDisplay = openDisplay(error);
        dpy = gDisplay;
        if (dpy == EGL_NO_DISPLAY) return nullptr;
        c->display_ = dpy;
    }

    auto fail = [&](const std::string& text) -> std::unique_ptr<OffscreenContext> {
        if (error) *error = text;
        return nullptr;  // the destructor releases what was made
    };
    // The bound API is per-thread state and starts as OpenGL ES, so it is set on every creation,
    // including those on a worker thread.
    if (!eglBindAPI(EGL_OPENGL_API)) return fail(eglErrorText("eglBindAPI(EGL_OPENGL_API)"));
    const char* exts = eglQueryString(dpy, EGL_EXTENSIONS);
    const bool surfaceless = hasExtension(exts, "EGL_KHR_surfaceless_context");
    // A surface mask of 0 accepts any config; without surfaceless support the config must allow
    // the pbuffer made below.
    const EGLint configAttribs[] = {EGL_SURFACE_TYPE, surfaceless ? 0 : EGL_PBUFFER_BIT,
                                    EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                    EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                                    EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // Finding no match is not an EGL error: the call succeeds with count 0. Going on without a
    // config works only when surfaceless, as a pbuffer needs one.
    if (!eglChooseConfig(dpy, configAttribs, &config, 1, &count) || count == 0) {
        if (!surfaceless || !hasExtension(exts, "EGL_KHR_no_config_context"))
            return fail("no EGL config for desktop OpenGL: " + eglErrorText("eglChooseConfig"));
        config = EGL_NO_CONFIG_KHR;
    }
    const EGLint contextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                     EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                     EGL_NONE};
    EGLContext ctx = eglCreateContext(dpy, config, EGL_NO_CONTEXT, contextAttribs);
    if (ctx == EGL_NO_CONTEXT) return fail("no OpenGL 3.3 core context: " + eglErrorText("eglCreateContext"));
    // Stored at once, so that a later failure lets the destructor release it.
    c->context_ = ctx;
    if (!surfaceless) {
        // The smallest surface will do: it is there just so that the context can be made current,
        // while drawing goes to a framebuffer object.
        const EGLint pbufferAttribs[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
        EGLSurface s = eglCreatePbufferSurface(dpy, config, pbufferAttribs);
        if (s == EGL_NO_SURFACE) return fail(eglErrorText("eglCreatePbufferSurface"));
        c->surface_ = s;
    }
    if (!c->makeCurrent()) return fail(eglErrorText("eglMakeCurrent"));
    return c;
}

bool OffscreenContext::makeCurrent() {
    EGLSurface s = surface_ ? EGLSurface(surface_) : EGL_NO_SURFACE;
    return eglMakeCurrent(EGLDisplay(display_), s, s, EGLContext(context_)) == EGL_TRUE;
}

// Unbinds only if this context is the calling thread's current one, leaving another context alone.
// Afterwards a different thread may bind it.
void OffscreenContext::release() {
    if (eglGetCurrentContext() == EGLContext(context_))
        eglMakeCurrent(EGLDisplay(display_), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

// Describes whichever context is current, so make this one current first; a null string shows as
// "?".
std::string OffscreenContext::description() const {
    auto str = [](GLenum e) {
        const GLubyte* s = glGetString(e);
        return s ? std::string(reinterpret_cast<const char*>(s)) : std::string("?");
    };
    return str(GL_RENDERER) + " / " + str(GL_VERSION);
}

OffscreenContext::~OffscreenContext() {
    EGLDisplay dpy = EGLDisplay(display_);
    if (!dpy) return;
    // EGL puts off destroying a context that is still current, so it is unbound first.
    if (eglGetCurrentContext() == EGLContext(context_))
        eglMakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (surface_) eglDestroySurface(dpy, EGLSurface(surface_));
    if (context_) eglDestroyContext(dpy, EGLContext(context_));
}

// The order matters: the context is left current by create, allocate needs it, and GlRenderer
// needs the finished fbo. An early return destroys the half-built renderer, which frees what
// exists. A sample count of 0 or less becomes 1.
std::unique_ptr<Renderer> OffscreenContext::createOffscreenRenderer(int w, int h, std::string* error, int samples) {
    auto r = std::make_unique<OffscreenRenderer>();
    r->context = create(error);
    if (!r->context) return nullptr;
    if (!r->allocate(w, h, error)) return nullptr;
    r->gl = GlRenderer::create(w, h, r->fbo, error);
    if (!r->gl) return nullptr;
    eng::QualitySettings q = eng::qualitySettings(eng::Quality::High);
    q.samples = std::max(1, samples);
    r->gl->setQuality(q);
    return r;
}

std::future<OffscreenContext::Made> OffscreenContext::startOffscreenRenderer(int w, int h, int samples) {
    // Done on the calling thread before the worker exists, as changing the environment while
    // another thread reads it is a race. The repeat in openDisplay then changes nothing.
    preferSoftware();
    return std::async(std::launch::async, [w, h, samples] {
        Made m;
        std::unique_ptr<Renderer> r = createOffscreenRenderer(w, h, &m.error, samples);
        // EGL refuses to bind a context that is current on another thread, so the worker lets go
        // of it here. On failure the pointer is null and the reason travels in the result's error.
        if (auto* o = static_cast<OffscreenRenderer*>(r.get())) o->context->release();
        m.renderer = std::move(r);
        return m;
    });
}

}  // namespace backend
