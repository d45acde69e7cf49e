/*
 * Builds the complete file in memory, header then samples, and writes it with one call. Arguments
 * are checked before the file is opened, so a rejected call leaves an existing file untouched.
 * Bytes are split off by shifts, which makes the result independent of the host's byte order.
 */
#include "engine/assets/Wav.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace eng {
namespace {

void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}
void putTag(std::vector<uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

bool fail(std::string* error, std::string why) {
    if (error) *error = std::move(why);
    return false;
}

}  // namespace

bool writeWav(const std::string& path, const float* samples, size_t frames, int channels, int rate,
              std::string* error) {
    if (channels < 1 || channels > 16) return fail(error, "unsupported channel count " + std::to_string(channels));
    if (rate < 1) return fail(error, "unsupported sample rate " + std::to_string(rate));
    if (frames > 0 && !samples) return fail(error, "no samples given");
    const uint64_t dataBytes = uint64_t(frames) * uint64_t(channels) * 2;
    // Sizes in the header are 32-bit fields, so the whole file must fit in that range.
    if (dataBytes > 0xFFFFFFFFull - 44) return fail(error, "too long for a WAV file");

    std::vector<uint8_t> out;
    out.reserve(size_t(44 + dataBytes));
    putTag(out, "RIFF");
    // The 36 bytes are the WAVE tag (4), the format chunk (8 + 16) and the data chunk's header
    // (8). One mono frame gives 38.
    put32(out, uint32_t(36 + dataBytes));
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    put32(out, 16);
    put16(out, 1);  // PCM
    put16(out, uint32_t(channels));
    put32(out, uint32_t(rate));
    put32(out, uint32_t(rate) * uint32_t(channels) * 2);
    put16(out, uint32_t(channels) * 2);
    put16(out, 16);
    putTag(out, "data");
    put32(out, uint32_t(dataBytes));
    for (size_t i = 0, n = frames * size_t(channels); i < n; ++i) {
        float s = samples[i];
        // The negated comparison is also true for NaN, which s < -1 would let through.
        if (!(s >= -1.0f)) s = s > 1.0f ? 1.0f : -1.0f;  // NaN goes to -1 rather than noise
        if (s > 1.0f) s = 1.0f;
        // Scaling by 32767 keeps both ends within 16 bits: -1 becomes -32767 and 0.5 rounds to
        // 16384.
        long v = std::lround(double(s) * 32767.0);
        put16(out, uint32_t(uint16_t(int16_t(v))));
    }

    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return fail(error, "cannot open " + path + ": " + std::strerror(errno));
    bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    // Saved at once because fclose may overwrite errno.
    int savedErrno = errno;
    // fclose stands first so the file is closed even after a failed write; it can also report
    // buffered data that did not reach the file.
    ok = (std::fclose(f) == 0) && ok;
    if (!ok) return fail(error, "cannot write " + path + ": " + std::strerror(savedErrno ? savedErrno : errno));
    return true;
}

}  // namespace eng
