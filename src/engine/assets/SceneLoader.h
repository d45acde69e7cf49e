// Loads templates and scenes from JSON files into a world.
//
// An object is {"name", "tag", "active", "position", "euler", "scale",
// "components": {"Type": {field: value}}, "children": [...]}. A reference field
// holds a path relative to the file's root object ("." for the root, "FIT/Flame"),
// "template:NAME" for another template's root, or null. Clips are sound names.
// Any unknown key or field, wrong type, or reference that resolves to nothing is a
// LoadError naming the file, the object path and the field.
#pragma once
#include <stdexcept>
#include <string>
#include <vector>

namespace eng {

class World;
class SceneObject;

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
