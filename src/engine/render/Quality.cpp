/*
 * Converts a preset to its settings and its name, and a name back to the preset; a value outside
 * the enum gets High's answer, while an unknown name gives nothing, as matching is exact and
 * case-sensitive.
 */
#include "engine/render/Quality.h"

namespace eng {

QualitySettings qualitySettings(Quality q) {
    switch (q) {
        case Quality::Low: return {0.5f, 1, 2, 0.5f, 0.35f, 2, 0.5f, true};
        // Fields left out keep their defaults: smoke at full scale, meshes in full detail.
        case Quality::Medium: return {1.0f, 1, 4, 0.75f, 0.6f, 3};
        case Quality::High: break;
    }
    return {1.0f, 4, 8, 1.0f, 1.0f, 4};
}

const char* qualityName(Quality q) {
    switch (q) {
        case Quality::Low: return "low";
        case Quality::Medium: return "medium";
        case Quality::High: break;
    }
    return "high";
}

std::optional<Quality> parseQuality(std::string_view name) {
    if (name == "low") return Quality::Low;
    if (name == "medium") return Quality::Medium;
    if (name == "high") return Quality::High;
    return std::nullopt;
}

}  // namespace eng
