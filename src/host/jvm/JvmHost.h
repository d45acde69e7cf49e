// The host in a JVM (`--host jvm`): the game starts a Java virtual machine with the
// host's jar, binds the engine's natives (the player's clock, quit, pages and log,
// and the native message queue), and creates the Java host activity, which puts
// itself in the player class's "currentActivity". The publisher layer then reaches
// it through JNI exactly as it would on a phone; the same overlay shows what it
// shows. Traced calls and answers are those of the in-process host.
#pragma once
#include <memory>

#include "host/Host.h"
#include "host/HostConfig.h"
#include "host/StatsLog.h"
#include "host/jvm/JavaVm.h"

namespace eng {
class World;
}

namespace host::jvm {

class JvmActivity;
class TracingRuntime;

class JvmHost : public Host {
public:
    /// Throws JvmError when the JVM or the host's classes cannot be had.
    JvmHost(eng::World& w, HostConfig cfg, StatsLog stats, const JvmSettings& settings = JvmSettings::fromEnvironment());
    ~JvmHost() override;
    JvmHost(const JvmHost&) = delete;
    JvmHost& operator=(const JvmHost&) = delete;

    void setHooks(HostHooks hooks) override;

private:
    std::shared_ptr<JvmActivity> activity_;
    std::shared_ptr<TracingRuntime> runtime_;
};

/// Binds the engine's natives of the player and native-message classes to `w`
/// (nullptr: unbinds; a message sent then is dropped). Throws JvmError when the
/// classes are missing.
void bindNatives(eng::World* w);

}  // namespace host::jvm
