// Puts the desktop host activity where the publisher layer looks for it (the
// player class's static "currentActivity"), gives the runtime its map class, and
// keeps a scene object that steps the host every frame. Create it before the scene
// loads and destroy it after the world; it never touches the world when it goes.
#pragma once
#include <memory>

#include "host/DesktopActivity.h"
#include "host/Host.h"

namespace eng {
class World;
}

namespace host {

class DesktopHost : public Host {
public:
    DesktopHost(eng::World& w, HostConfig cfg, StatsLog stats);
    ~DesktopHost();
    DesktopHost(const DesktopHost&) = delete;
    DesktopHost& operator=(const DesktopHost&) = delete;

    DesktopActivity& activity() { return *activity_; }
    void setHooks(HostHooks hooks) override {
        activity_->onCall = std::move(hooks.onCall);
        activity_->openPage = std::move(hooks.openPage);
    }

private:
    std::shared_ptr<DesktopActivity> activity_;
};

}  // namespace host
