/*
 * Hands the program's frame loop to the browser and passes notices to optional hooks on the page's
 * Module object. The loop's callbacks sit in one shared static slot, which each browser tick reads
 * until the frame callback returns false.
 */
#include "backend/web/WebPlatform.h"

#include <emscripten.h>

#include <cstdlib>

namespace backend::web {
namespace {

struct Frames {
    std::function<bool()> frame;
    std::function<void()> done;
};
Frames& frames() {
    static Frames f;
    return f;
}

void step(void*) {
    if (frames().frame()) return;
    // Stopped first, so no further tick calls the frame callback once the end callback has run.
    emscripten_cancel_main_loop();
    if (frames().done) frames().done();
}

// The page's side lives in web/post.js; a page without it (a test's) loses nothing.
EM_JS(void, pagePersist, (), { if (Module.fwPersist) Module.fwPersist(); });
EM_JS(void, pageFirstFrame, (), { if (Module.fwFirstFrame) Module.fwFirstFrame(); });
EM_JS(void, pageEndedJs, (int code), { if (Module.fwEnded) Module.fwEnded(code); });
// The string is allocated on the program's heap, with one byte for the terminator, and the caller
// must free it.
EM_JS(char*, unmaskedRendererJs, (), {
    var gl = typeof GLctx !== 'undefined' ? GLctx : null;
    var ext = gl && gl.getExtension('WEBGL_debug_renderer_info');
    var name = ext ? String(gl.getParameter(ext.UNMASKED_RENDERER_WEBGL) || "") : "";
    var n = lengthBytesUTF8(name) + 1, p = _malloc(n);
    stringToUTF8(name, p, n);
    return p;
});

}  // namespace

void runFrames(std::function<bool()> frame, std::function<void()> done) {
    frames() = Frames{std::move(frame), std::move(done)};
    // Zero frames per second selects requestAnimationFrame; the last zero makes the call return.
    emscripten_set_main_loop_arg(step, nullptr, 0, 0);
}

void persistFiles(const std::string&) { pagePersist(); }
void firstFrameShown() { pageFirstFrame(); }
void pageEnded(int exitCode) { pageEndedJs(exitCode); }

std::string unmaskedRenderer() {
    char* p = unmaskedRendererJs();
    std::string name = p ? p : "";
    std::free(p);
    return name;
}

}  // namespace backend::web
