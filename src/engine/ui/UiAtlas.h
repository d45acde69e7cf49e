// The one texture all UI draws from: sprites and glyphs packed on shelves into a
// CPU-side RGBA8 image that the renderer uploads when it changed. The top-left 4 x 4
// pixels are white, so atlas coordinate (0, 0) draws plain colour. The atlas starts
// at 1024 x 1024 and doubles (to 4096 at most) when full, keeping every placed
// region where it is; a request that still does not fit fails and the caller draws
// without it. Coordinates are pixels, rows top to bottom. Main thread only.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace eng {

struct Sprite;

class UiAtlas {
public:
    struct Region {
        int x = 0, y = 0, w = 0, h = 0;
    };
    /// The process-wide atlas.
    static UiAtlas& get();

    int width() const { return width_; }
    int height() const { return height_; }
    /// RGBA8, width() x height(), rows top to bottom.
    const std::vector<uint8_t>& pixels() const { return pixels_; }
    /// Changes with every write; a renderer re-uploads when it differs from what it holds.
    uint64_t version() const { return version_; }
    /// Changes when the size changes (the texture must be made anew).
    uint64_t sizeVersion() const { return sizeVersion_; }
    /// The rows written after version `since`, as [y0, y1); false when none.
    bool changedRows(uint64_t since, int& y0, int& y1) const;

    /// Reserves `w` x `h` pixels (with a pixel of padding around); false when even the largest atlas is full.
    bool allocate(int w, int h, Region& out);
    /// Copies RGBA8 rows (`stride` bytes apart) into a region.
    void write(const Region& r, const uint8_t* rgba, int stride);
    /// Writes white with the given coverage as alpha (glyph bitmaps).
    void writeCoverage(const Region& r, const uint8_t* coverage, int pitch);
    /// Where a sprite lies in the atlas, placing it on first use; false when it does not fit.
    bool spriteRegion(const Sprite& s, Region& out);
    /// Forgets everything (tests, benchmarks).
    void reset();

private:
    UiAtlas();
    bool grow();
    struct Shelf {
        int y, h, x;
    };
    int width_ = 0, height_ = 0;
    std::vector<uint8_t> pixels_;
    std::vector<Shelf> shelves_;
    uint64_t version_ = 1, sizeVersion_ = 1;
    std::vector<uint64_t> rowVersion_;  // the version that last wrote each row
    struct Placed {
        uint64_t serial;
        Region r;
        bool ok;
    };
    std::unordered_map<std::string, Placed> sprites_;
};

}  // namespace eng
