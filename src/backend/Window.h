// The program's window on this platform: an SDL2 window on the desktop, the page's
// canvas in the browser. Both offer the same calls (create, displayAvailable,
// renderer, swap, pollEvents, setTitle, width, height).
#pragma once

#ifdef __EMSCRIPTEN__
#include "backend/web/WebWindow.h"
namespace backend {
using Window = WebWindow;
}
#else
#include "backend/sdl/SdlWindow.h"
namespace backend {
using Window = SdlWindow;
}
#endif
