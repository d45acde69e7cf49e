/*
 * Packs rectangles onto horizontal shelves of one image and tracks changes by version number. A
 * caller reserves a region with allocate and fills it with write or writeCoverage; spriteRegion
 * does both and remembers the result by name. Each write raises the version and stamps its rows
 * with it, which lets changedRows tell a reader what is newer than its own copy. Shelf space is
 * not given back until reset, after which earlier regions no longer hold.
 */
#include "engine/ui/UiAtlas.h"

#include <algorithm>
#include <cstring>

#include "engine/runtime/Log.h"
#include "engine/runtime/Resources.h"

namespace eng {

namespace {
constexpr int kStart = 1024, kMax = 4096, kPad = 1;
}

UiAtlas& UiAtlas::get() {
    static UiAtlas a;
    return a;
}

UiAtlas::UiAtlas() { reset(); }

void UiAtlas::reset() {
    width_ = height_ = kStart;
    pixels_.assign(size_t(width_) * size_t(height_) * 4, 0);
    shelves_.clear();
    sprites_.clear();
    Region white;
    allocate(4 - 2 * kPad, 4 - 2 * kPad, white);  // lands at (1,1): with its padding it covers 0..3
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) std::memset(&pixels_[(size_t(y) * size_t(width_) + size_t(x)) * 4], 255, 4);
    // The counters go on rather than restart, so a renderer holding the old image sees a change.
    ++version_;
    ++sizeVersion_;
    rowVersion_.assign(size_t(height_), version_);
}

bool UiAtlas::grow() {
    if (width_ >= kMax) return false;
    int nw = width_ * 2, nh = height_ * 2;
    std::vector<uint8_t> np(size_t(nw) * size_t(nh) * 4, 0);
    // Copies row by row because the row length doubles; every pixel keeps its x and y.
    for (int y = 0; y < height_; ++y)
        std::memcpy(&np[size_t(y) * size_t(nw) * 4], &pixels_[size_t(y) * size_t(width_) * 4], size_t(width_) * 4);
    pixels_ = std::move(np);
    // Old shelves may now extend to the new width.
    width_ = nw;
    height_ = nh;
    ++version_;
    ++sizeVersion_;
    rowVersion_.resize(size_t(height_), version_);
    return true;
}

bool UiAtlas::allocate(int w, int h, Region& out) {
    int pw = w + 2 * kPad, ph = h + 2 * kPad;
    if (pw > kMax || ph > kMax) return false;
    for (;;) {
        // The lowest shelf that fits wastes least height.
        Shelf* best = nullptr;
        for (Shelf& s : shelves_)
            if (s.h >= ph && s.x + pw <= width_ && (!best || s.h < best->h)) best = &s;
        // Takes a shelf at most twice the needed height: a padded height of 20 accepts 40 but
        // passes over 60 while a new shelf can still be opened.
        if (best && best->h <= ph * 2) {
            out = {best->x + kPad, best->y + kPad, w, h};
            best->x += pw;
            return true;
        }
        int top = shelves_.empty() ? 0 : shelves_.back().y + shelves_.back().h;
        if (top + ph <= height_ && pw <= width_) {
            shelves_.push_back({top, ph, pw});
            out = {kPad, top + kPad, w, h};
            return true;
        }
        if (best) {  // a tall shelf is better than none
            out = {best->x + kPad, best->y + kPad, w, h};
            best->x += pw;
            return true;
        }
        // After growing, the search starts over, as old shelves have gained width and there is
        // room below for new ones.
        if (!grow()) return false;
    }
}

// The region must come from allocate since the last reset. The padding around it is not written.
void UiAtlas::write(const Region& r, const uint8_t* rgba, int stride) {
    for (int y = 0; y < r.h; ++y)
        std::memcpy(&pixels_[(size_t(r.y + y) * size_t(width_) + size_t(r.x)) * 4], rgba + size_t(y) * size_t(stride),
                    size_t(r.w) * 4);
    ++version_;
    for (int y = 0; y < r.h; ++y) rowVersion_[size_t(r.y + y)] = version_;
}

void UiAtlas::writeCoverage(const Region& r, const uint8_t* coverage, int pitch) {
    for (int y = 0; y < r.h; ++y) {
        uint8_t* d = &pixels_[(size_t(r.y + y) * size_t(width_) + size_t(r.x)) * 4];
        const uint8_t* s = coverage + size_t(y) * size_t(pitch);
        for (int x = 0; x < r.w; ++x) {
            d[x * 4 + 0] = d[x * 4 + 1] = d[x * 4 + 2] = 255;
            d[x * 4 + 3] = s[x];
        }
    }
    ++version_;
    for (int y = 0; y < r.h; ++y) rowVersion_[size_t(r.y + y)] = version_;
}

// Gives one span from the first to the last changed row, which may include unchanged ones: rows 10
// and 500 give [10, 501).
bool UiAtlas::changedRows(uint64_t since, int& y0, int& y1) const {
    y0 = height_;
    y1 = 0;
    for (int y = 0; y < height_; ++y)
        if (rowVersion_[size_t(y)] > since) {
            y0 = std::min(y0, y);
            y1 = y + 1;
        }
    return y1 > y0;
}

// A failed placement is remembered too, so a sprite that does not fit is neither retried nor
// warned about again until its serial changes.
bool UiAtlas::spriteRegion(const Sprite& s, Region& out) {
    auto it = sprites_.find(s.name);
    if (it != sprites_.end() && it->second.serial == s.serial) {
        out = it->second.r;
        return it->second.ok;
    }
    Placed p{s.serial, {}, false};
    // A sprite registered again with the same size reuses its place.
    if (it != sprites_.end() && it->second.ok && it->second.r.w == s.width && it->second.r.h == s.height) {
        p.r = it->second.r;
        p.ok = true;
    } else {
        // A new size takes a new region; the old one stays occupied.
        p.ok = allocate(s.width, s.height, p.r);
    }
    if (p.ok) write(p.r, s.rgba.data(), s.width * 4);
    else warning("UI atlas is full: sprite \"" + s.name + "\" draws as plain colour");
    sprites_[s.name] = p;
    out = p.r;
    return p.ok;
}

}  // namespace eng
