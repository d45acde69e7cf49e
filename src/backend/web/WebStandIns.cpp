// What the browser build compiles in place of desktop-only pieces: stb's image code
// (Debian's libstb holds it on the desktop), an offscreen context it cannot have (a
// page always draws into its canvas, so headless runs stay desktop-only), and the
// pictures folder of the screenshot key, which the page leaves to the browser.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>
#include <stb_image_write.h>

#include "backend/egl/OffscreenContext.h"
#include "backend/sdl/DesktopFolders.h"

namespace backend {

std::unique_ptr<OffscreenContext> OffscreenContext::create(std::string* error) {
    if (error) *error = "the browser build has no offscreen context";
    return nullptr;
}

std::unique_ptr<Renderer> OffscreenContext::createOffscreenRenderer(int, int, std::string* error, int) {
    if (error) *error = "the browser build has no offscreen context; it draws into the page's canvas";
    return nullptr;
}

std::future<OffscreenContext::Made> OffscreenContext::startOffscreenRenderer(int w, int h, int samples) {
    std::promise<Made> p;
    Made m;
    m.renderer = createOffscreenRenderer(w, h, &m.error, samples);
    p.set_value(std::move(m));
    return p.get_future();
}

OffscreenContext::~OffscreenContext() = default;

std::string picturesFolder(std::string* error) {
    if (error) *error = "the browser build keeps no pictures folder";
    return "";
}

std::string reserveShotFile(const std::string&, const std::string&, std::time_t, std::string* error) {
    if (error) *error = "the browser build keeps no pictures folder";
    return "";
}

}  // namespace backend
