#include "backend/web/WebPlatform.h"

#include <emscripten.h>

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
    emscripten_cancel_main_loop();
    if (frames().done) frames().done();
}

// The page's side lives in web/post.js; a page without it (a test's) loses nothing.
EM_JS(void, pagePersist, (), { if (Module.fwPersist) Module.fwPersist(); });
EM_JS(void, pageFirstFrame, (), { if (Module.fwFirstFrame) Module.fwFirstFrame(); });
EM_JS(void, pageEndedJs, (int code), { if (Module.fwEnded) Module.fwEnded(code); });

}  // namespace

void runFrames(std::function<bool()> frame, std::function<void()> done) {
    frames() = Frames{std::move(frame), std::move(done)};
    emscripten_set_main_loop_arg(step, nullptr, 0, 0);
}

void persistFiles(const std::string&) { pagePersist(); }
void firstFrameShown() { pageFirstFrame(); }
void pageEnded(int exitCode) { pageEndedJs(exitCode); }

}  // namespace backend::web
