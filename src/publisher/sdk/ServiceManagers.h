// The channel, exit, application and statistics managers. Each is the scene
// singleton of its class (`CoreManager::Instance()`), made on first use with its
// Android implementation, and forwards every request to it.
#pragma once
#include <string>

#include "engine/scene/FieldVisitor.h"
#include "publisher/sdk/Extend/MonoSingleton.h"
#include "publisher/sdk/ServiceBases.h"

namespace Kf {

/// The shared part of the four: the component boilerplate and an init that keeps
/// an implementation already set, else makes and prepares the Android one.
#define KF_SERVICE_MANAGER(Name, Base, Android)       \
    ENG_COMPONENT(Name, #Name)                        \
public:                                               \
    template <class V>                                \
    void fields(V&) {}                                \
    void init() override {                            \
        if (!mInterface) {                            \
            mInterface = std::make_shared<Android>(); \
            mInterface->init();                       \
        }                                             \
    }

class CoreManager : public Extend::MonoSingleton<CoreManager, CoreBase>,
                    public Extend::SingletonInterface<CoreManager> {
    KF_SERVICE_MANAGER(CoreManager, CoreBase, CoreAndroid)
    std::string GetChannel() { return impl().GetChannel(); }
    void OpenUserAgreementByWeb() { impl().OpenUserAgreementByWeb(); }
    void OpenPrivacyPolicy() { impl().OpenPrivacyPolicy(); }
};

class PayManager : public Extend::MonoSingleton<PayManager, PayBase>, public Extend::SingletonInterface<PayManager> {
    KF_SERVICE_MANAGER(PayManager, PayBase, PayAndroid)
    /// True when the channel shows its own exit dialog.
    bool IsSupportExit() { return impl().IsSupportExit(); }
    void OpenExitGame() { impl().OpenExitGame(); }
    void OpenMoreGame() { impl().OpenMoreGame(); }
};

class ToolManager : public Extend::MonoSingleton<ToolManager, ToolBase>,
                    public Extend::SingletonInterface<ToolManager> {
    KF_SERVICE_MANAGER(ToolManager, ToolBase, ToolAndroid)
    void ApplicationExit() { impl().ApplicationExit(); }
};

class TjManager : public Extend::MonoSingleton<TjManager, TjBase>, public Extend::SingletonInterface<TjManager> {
    KF_SERVICE_MANAGER(TjManager, TjBase, TjAndroid)
    /// Records the statistics event with its attributes (in their order).
    void TJCustomEvent(const std::string& eventId, const TjAttributes& attributes) {
        impl().TJCustomEvent(eventId, &attributes);
    }
};

#undef KF_SERVICE_MANAGER

}  // namespace Kf
