/*
 * Checks an image's dimensions and data length before handing it to stb_image_write, and reports
 * each failure as false with an optional message.
 */
#include "backend/gl/Png.h"

#include <cerrno>
#include <cstring>

// The implementation is compiled into Debian's libstb, so no STB_IMAGE_WRITE_IMPLEMENTATION here.
#include <stb_image_write.h>

namespace backend {

bool writePng(const std::string& path, int w, int h, const std::vector<uint8_t>& rgba, std::string* error) {
    if (w <= 0 || h <= 0) {
        if (error) *error = "cannot write an empty image to " + path;
        return false;
    }
    // Widened before multiplying, so large dimensions do not overflow int.
    if (rgba.size() < size_t(w) * size_t(h) * 4) {
        if (error) *error = "image data too short for " + std::to_string(w) + "x" + std::to_string(h) + ": " + path;
        return false;
    }
    // Cleared so that the message below cannot quote an error left by an earlier call.
    errno = 0;
    if (!stbi_write_png(path.c_str(), w, h, 4, rgba.data(), w * 4)) {
        if (error) *error = "cannot write " + path + (errno ? std::string(": ") + std::strerror(errno) : std::string());
        return false;
    }
    return true;
}

}  // namespace backend
