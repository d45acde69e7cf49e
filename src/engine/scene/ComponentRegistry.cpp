/*
 * Keeps a map from type name to factory, filled at start-up and read when a component is wanted by
 * name. Registration has to come first, since createComponent gives nullptr for a name not yet in
 * the map.
 */
#include "engine/scene/ComponentRegistry.h"

#include <map>

#include "engine/audio/AudioSource.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/physics/Collider.h"
#include "engine/render/LightFlash.h"
#include "engine/render/RenderComponents.h"
#include "engine/ui/UiComponents.h"

namespace eng {

namespace {
// The function-local static is built on first use, so registering works even from another file's
// static initialiser.
std::map<std::string, ComponentFactory>& registry() {
    static std::map<std::string, ComponentFactory> r;
    return r;
}
}  // namespace

// Registering a name again replaces its earlier factory.
void registerComponentType(const std::string& name, ComponentFactory f) { registry()[name] = std::move(f); }

std::unique_ptr<Component> createComponent(const std::string& name) {
    auto it = registry().find(name);
    return it == registry().end() ? nullptr : it->second();
}

// Names come out sorted, in the map's key order.
std::vector<std::string> componentTypeNames() {
    std::vector<std::string> out;
    for (auto& [n, f] : registry()) out.push_back(n);
    return out;
}

// Each key is the type's kTypeName, which need not equal the class name.
void registerEngineComponents() {
    registerComponent<Camera>();
    registerComponent<Light>();
    registerComponent<LightFlash>();
    registerComponent<MeshRenderer>();
    registerComponent<ParticleSystem>();
    registerComponent<AudioSource>();
    registerComponent<AudioListener>();
    registerComponent<AudioReflector>();
    registerComponent<AudioMixerGroup>();
    registerComponent<BoxCollider>();
    registerComponent<SphereCollider>();
    registerComponent<PhysicsRaycaster>();
    registerUiComponents();
}

}  // namespace eng
