// Puts the desktop host activity where the publisher layer looks for it (the
// player class's static "currentActivity"), gives the runtime its map class, and
// keeps a scene object that steps the host every frame. Create it before the scene
// loads and destroy it after the world; it never touches the world when it goes.
#pragma once
#include <memory>

#include "host/DesktopActivity.h"

namespace eng {
class World;
}

namespace host {

class DesktopHost {
public:
    DesktopHost(eng::World& w, HostConfig cfg, StatsLog stats);
    ~DesktopHost();
    DesktopHost(const DesktopHost&) = delete;
    DesktopHost& operator=(const DesktopHost&) = delete;

    DesktopActivity& activity() { return *activity_; }

private:
    std::shared_ptr<DesktopActivity> activity_;
};

}  // namespace host
