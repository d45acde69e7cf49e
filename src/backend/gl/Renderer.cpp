/*
 * Holds the interface's destructor and a renderer that only tracks a size, from which it makes up
 * its black image.
 */
#include "backend/gl/Renderer.h"

#include <algorithm>

namespace backend {

Renderer::~Renderer() = default;

void NullRenderer::render(const eng::RenderFrame& frame) {
    if (frame.width > 0 && frame.height > 0) {
        w_ = frame.width;
        h_ = frame.height;
    }
}

bool NullRenderer::readPixels(std::vector<uint8_t>& rgba, int& w, int& h) {
    w = std::max(w_, 0);
    h = std::max(h_, 0);
    rgba.assign(size_t(w) * size_t(h) * 4, 0);
    // Byte 3 is the first pixel's alpha; colours stay 0.
    for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    return true;
}

void NullRenderer::resize(int w, int h) {
    w_ = w;
    h_ = h;
}

}  // namespace backend
