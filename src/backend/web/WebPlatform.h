// What the program needs of the page besides its window: a frame loop driven by the
// browser, persistence of the IndexedDB-backed files, and word to the page of the
// first frame and of the end. The page's side is web/post.js.
#pragma once
#include <functional>
#include <string>

namespace backend::web {

/// Calls `frame` once per display frame (requestAnimationFrame) until it returns false,
/// then `done` once. Returns at once; the browser drives the frames from then on.
void runFrames(std::function<bool()> frame, std::function<void()> done);
/// Writes the file system's IndexedDB folders out, as after a settings save; a write
/// asked for while one runs follows it.
void persistFiles(const std::string& changedFile);
/// The first frame is on the canvas: the page drops its loading screen.
void firstFrameShown();
/// The game quit with `exitCode`: the page says so.
void pageEnded(int exitCode);
/// The GPU or software driver beneath the current WebGL context, where the browser
/// tells it (WEBGL_debug_renderer_info); "" where it does not.
std::string unmaskedRenderer();

}  // namespace backend::web
