// Component types by the names scene files use. The engine registers its own; the
// game registers its behaviours at start-up (and tests do the same).
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Component.h"

namespace eng {

using ComponentFactory = std::function<std::unique_ptr<Component>()>;

void registerComponentType(const std::string& name, ComponentFactory f);
template <class T>
void registerComponent() {
    registerComponentType(T::kTypeName, [] { return std::make_unique<T>(); });
}
/// A new default component of the named type, or nullptr if unknown.
std::unique_ptr<Component> createComponent(const std::string& name);
std::vector<std::string> componentTypeNames();
/// Camera, Light, MeshRenderer, ParticleSystem, AudioSource, colliders...
void registerEngineComponents();

}  // namespace eng
