// Writes RGBA8 images as PNG files (screenshots, golden images) with stb_image_write.
// Rows are taken top to bottom, as Renderer::readPixels gives them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace backend {

/// Writes a w x h RGBA8 image (rows top to bottom) to `path`; false and `error` on failure.
bool writePng(const std::string& path, int w, int h, const std::vector<uint8_t>& rgba, std::string* error);

}  // namespace backend
