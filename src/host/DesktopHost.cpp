/*
 * Creates one shared DesktopActivity and hands it to both the publisher's runtime and the overlay
 * in the scene.
 */
#include "host/DesktopHost.h"

#include "engine/scene/World.h"
#include "host/HostOverlay.h"
#include "publisher/sdk/NativeRuntime.h"

namespace host {

DesktopHost::DesktopHost(eng::World& w, HostConfig cfg, StatsLog stats)
    : activity_(std::make_shared<DesktopActivity>(w, std::move(cfg), std::move(stats))) {
    Kf::NativeRuntime::SetStaticField(Kf::NativeRuntime::kPlayerClass, "currentActivity", activity_);
    Kf::NativeRuntime::RegisterClass("java.util.HashMap", [] { return std::make_shared<HostMap>(); });
    eng::SceneObject* o = w.createObject("HostOverlay");
    // The host is made before the scene loads, so the overlay object must outlive that load to
    // keep stepping it.
    o->keepAcrossLoads = true;
    o->addComponent<HostOverlay>()->build(activity_);
}

DesktopHost::~DesktopHost() {
    Kf::NativeRuntime::Clear();
}

}  // namespace host
