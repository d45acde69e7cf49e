// Platform implementations of the channel, exit, application and statistics
// services: defaults in each base, the Android classes calling the host activity,
// and desktop classes that answer locally.
#pragma once
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "publisher/sdk/Extend/ClassRegistry.h"

namespace Kf {

/// Statistics attributes in the order they were added.
using TjAttributes = std::vector<std::pair<std::string, std::string>>;

class CoreBase : public Extend::PlatformObject {
public:
    virtual void OpenPrivacyPolicy() {}
    virtual void OpenUserAgreementByWeb() {}
    virtual std::string GetChannel() { return "vivo"; }
};
class CoreAndroid : public CoreBase {
public:
    void OpenPrivacyPolicy() override;
    void OpenUserAgreementByWeb() override;
    std::string GetChannel() override;
};
class CorePc : public CoreBase {
public:
    void init() override {}
};

class PayBase : public Extend::PlatformObject {
public:
    virtual bool IsSupportExit() { return true; }
    virtual void OpenExitGame() {}
    virtual void OpenMoreGame() {}
};
class PayAndroid : public PayBase {
public:
    bool IsSupportExit() override;
    void OpenExitGame() override;
    void OpenMoreGame() override;
};
class PayPc : public PayBase {
public:
    bool IsSupportExit() override { return false; }
};

class ToolBase : public Extend::PlatformObject {
public:
    virtual void ApplicationExit() {}
};
class ToolAndroid : public ToolBase {
public:
    void ApplicationExit() override;
};
/// The desktop leaves the exit to the window's own close.
class ToolPc : public ToolBase {};

class TjBase : public Extend::PlatformObject {
public:
    virtual void TJCustomEvent(const std::string&, const TjAttributes*) {}
};
class TjAndroid : public TjBase {
public:
    /// Sends the attributes as a new "java.util.HashMap"; none where the runtime has
    /// no such class or no map was given.
    void TJCustomEvent(const std::string& eventId, const TjAttributes* attributes) override;
};
class TjPc : public TjBase {};

}  // namespace Kf
