#include "host/DesktopHost.h"

#include "engine/scene/Component.h"
#include "engine/scene/FieldVisitor.h"
#include "engine/scene/World.h"
#include "publisher/sdk/NativeRuntime.h"

namespace host {

namespace {

// Steps the host's timers (the rewarded countdown) on the main thread.
class HostDriver : public eng::Behaviour {
    ENG_COMPONENT(HostDriver, "HostDriver")
public:
    template <class V>
    void fields(V&) {}
    std::weak_ptr<DesktopActivity> activity;
    void update() override {
        if (auto a = activity.lock()) a->tick();
    }
};

}  // namespace

DesktopHost::DesktopHost(eng::World& w, HostConfig cfg, StatsLog stats)
    : activity_(std::make_shared<DesktopActivity>(w, std::move(cfg), std::move(stats))) {
    Kf::NativeRuntime::SetStaticField(Kf::NativeRuntime::kPlayerClass, "currentActivity", activity_);
    Kf::NativeRuntime::RegisterClass("java.util.HashMap", [] { return std::make_shared<HostMap>(); });
    eng::SceneObject* o = w.createObject("DesktopHost");
    o->keepAcrossLoads = true;
    o->addComponent<HostDriver>()->activity = activity_;
}

DesktopHost::~DesktopHost() {
    Kf::NativeRuntime::Clear();
}

}  // namespace host
