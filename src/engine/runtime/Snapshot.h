// State snapshots: every live object with its world pose and each component's
// listed fields (state included), as JSON for traces and tests.
#pragma once
#include <nlohmann/json.hpp>

namespace eng {

class World;
class Component;
class SceneObject;

using SnapshotJson = nlohmann::ordered_json;

/// A float as JSON with its shortest decimal form (0.1f prints as 0.1).
SnapshotJson floatJson(float v);
/// All fields of one component.
SnapshotJson snapshotComponent(Component& c);
/// {"path", "tag", "active", "position", "euler", "components"} of one object.
SnapshotJson snapshotObject(SceneObject& o);
/// Every live object, depth first from the roots in creation order.
SnapshotJson snapshotWorld(World& w);

}  // namespace eng
