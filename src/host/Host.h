// The native side the publisher layer talks to on the desktop: the in-process
// DesktopHost or the JvmHost (`--host jvm`). Either puts its activity where the
// publisher looks for it and its overlay in the scene; the run gives it two hooks.
// Create it before the scene loads and destroy it after the world.
#pragma once
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

namespace host {

struct HostHooks {
    /// Every call into the activity with its arguments, before it is answered.
    std::function<void(const std::string& method, const nlohmann::json& args)> onCall;
    /// Opens a bundled page ("agreement", "privacy", "more-games"); unset headless.
    std::function<void(const std::string& page)> openPage;
};

class Host {
public:
    virtual ~Host() = default;
    virtual void setHooks(HostHooks hooks) = 0;
};

}  // namespace host
