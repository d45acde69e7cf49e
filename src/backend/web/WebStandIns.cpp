// What the browser build compiles in place of desktop-only pieces: stb's image code
// (Debian's libstb holds it on the desktop), and an offscreen context it cannot have
// (a page always draws into its canvas, so headless runs stay desktop-only).
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>
#include <stb_image_write.h>

#include "backend/egl/OffscreenContext.h"

namespace backend {

std::unique_ptr<OffscreenContext> OffscreenContext::create(std::string* error) {
    if (error) *error = "the browser build has no offscreen context";
    return nullptr;
}

std::unique_ptr<Renderer> OffscreenContext::createOffscreenRenderer(int, int, std::string* error, int) {
    if (error) *error = "the browser build has no offscreen context; it draws into the page's canvas";
    return nullptr;
}

OffscreenContext::~OffscreenContext() = default;

}  // namespace backend
