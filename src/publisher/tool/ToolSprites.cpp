#include "publisher/tool/ToolSprites.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/runtime/Log.h"
#include "engine/runtime/Resources.h"

namespace KFTOOL {

namespace {

constexpr int kSize = 64;

// Coverage of a speaker glyph at pixel centre (x, y), y up, with sound waves or a cross.
float speaker(float x, float y, bool on) {
    auto seg = [](float px, float py, float ax, float ay, float bx, float by) {
        float vx = bx - ax, vy = by - ay, wx = px - ax, wy = py - ay;
        float t = std::clamp((wx * vx + wy * vy) / (vx * vx + vy * vy), 0.0f, 1.0f);
        float dx = wx - t * vx, dy = wy - t * vy;
        return std::sqrt(dx * dx + dy * dy);
    };
    float c = 0;
    // The box and the cone: a quad widening to the right.
    float half = x < 20 ? 7 : (x < 34 ? 7 + (x - 20) * (11.0f / 14) : -1);
    if (x >= 10 && x <= 34 && std::fabs(y - 32) <= half) c = 1;
    if (on) {
        for (float r : {11.0f, 20.0f}) {
            float dx = x - 32, dy = y - 32, d = std::sqrt(dx * dx + dy * dy);
            float ang = std::atan2(dy, dx);
            if (dx > 0 && std::fabs(ang) < 0.85f) c = std::max(c, std::clamp(2.5f - std::fabs(d - 8 - r), 0.0f, 1.0f));
        }
    } else {
        float d = std::min(seg(x, y, 40, 22, 58, 42), seg(x, y, 40, 42, 58, 22));
        c = std::max(c, std::clamp(3.0f - d, 0.0f, 1.0f));
    }
    return c;
}

std::vector<uint8_t> draw(bool on) {
    std::vector<uint8_t> px(kSize * kSize * 4, 0);
    for (int row = 0; row < kSize; ++row)
        for (int col = 0; col < kSize; ++col) {
            // Four samples per pixel for soft edges; rows run top to bottom.
            float a = 0;
            for (float oy : {0.25f, 0.75f})
                for (float ox : {0.25f, 0.75f}) a += speaker(col + ox, kSize - 1 - row + oy, on);
            uint8_t* p = &px[(row * kSize + col) * 4];
            p[0] = p[1] = p[2] = 255;
            p[3] = uint8_t(std::lround(a / 4 * 255));
        }
    return px;
}

// A white rounded box with a soft rim, sliced at its corners: stands in for the
// game's frame and button sprites when the panels load before the game drew them.
std::vector<uint8_t> roundedBox(int size, float radius) {
    std::vector<uint8_t> px(size * size * 4, 0);
    for (int row = 0; row < size; ++row)
        for (int col = 0; col < size; ++col) {
            float x = col + 0.5f, y = row + 0.5f;
            float cx = std::clamp(x, radius, size - radius), cy = std::clamp(y, radius, size - radius);
            float d = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy));
            float a = std::clamp(radius - d + 0.5f, 0.0f, 1.0f);
            float rim = std::clamp(radius - d - 2.5f, 0.0f, 1.0f);
            uint8_t* p = &px[(row * size + col) * 4];
            uint8_t v = uint8_t(std::lround(255 * (0.82f + 0.18f * rim)));
            p[0] = p[1] = p[2] = v;
            p[3] = uint8_t(std::lround(a * 255));
        }
    return px;
}

void fallback(const char* name, int size, float radius, float border) {
    if (eng::Resources::sprite(name)) return;
    eng::Resources::registerSprite(name, size, size, roundedBox(size, radius), {border, border, border, border});
}

}  // namespace

void registerToolSprites() {
    fallback("out_ui_kuang", 64, 22, 26);
    fallback("ui_button", 48, 16, 20);
    fallback("ui_button_round", 64, 32, 31);
    std::string err;
    if (!eng::Resources::registerSprite(kAudioOnSprite, kSize, kSize, draw(true), {}, &err) ||
        !eng::Resources::registerSprite(kAudioOffSprite, kSize, kSize, draw(false), {}, &err))
        eng::warning("toolkit sprites: " + err);
}

}  // namespace KFTOOL
