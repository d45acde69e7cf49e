// Loads templates and scenes from JSON files into a world.
//
// An object is {"name", "tag", "active", "position", "euler", "scale",
// "components": {"Type": {field: value}}, "children": [...]}. A reference field
// holds a path relative to the file's root object ("." for the root, "FIT/Flame"),
// "template:NAME" for another template's root, or null. Clips are sound names.
// Any unknown key or field, repeated key, wrong type, number out of range, reference
// that resolves to nothing, or file that cannot be read is a LoadError naming the
// file and, where known, the object path and the field. No other exception escapes.
//
// Limits (past them a file is refused, as it could only stall or exhaust the game;
// docs/RELIABILITY.md lists them): see the constants below. Emitters must also have
// non-negative counts, rates and times, and ranges whose first value does not exceed
// the second (lifetimes and sizes from 0).
#pragma once
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace eng {

class World;
class SceneObject;

inline constexpr size_t kMaxFileBytes = 16u << 20;   ///< one scene or template file
inline constexpr int kMaxJsonDepth = 100;           ///< nesting of JSON arrays and objects
inline constexpr int kMaxObjectDepth = 32;          ///< levels of "children"
inline constexpr int kMaxLoadObjects = 4096;        ///< objects one load makes, instances included
inline constexpr int kMaxParticlesPerEmitter = 100000;
inline constexpr double kMaxEmissionRate = 100000;  ///< per second, per metre, trail rate
inline constexpr int kMaxBurstCount = 100000;       ///< particles of one burst cycle, onDeathCount
inline constexpr int kMaxBurstCycles = 1000;

class LoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Loads each file as a template named after its stem. Files may refer to each other.
void loadTemplateFiles(World& w, const std::vector<std::string>& files);
/// Loads every *.json in a folder as templates, in name order.
void loadTemplateFolder(World& w, const std::string& folder);
/// Loads a scene: {"templates": "folder relative to the file", "settings": {...},
/// "objects": [...]}. Awake hooks run once everything is in place.
void loadSceneFile(World& w, const std::string& file);
/// Loads a scene from text (tests); `name` stands for the file in messages.
void loadSceneText(World& w, const std::string& text, const std::string& name, const std::string& baseDir = ".");
/// Loads a template from text (tests).
SceneObject* loadTemplateText(World& w, const std::string& text, const std::string& templateName);

}  // namespace eng
