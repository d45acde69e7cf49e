// Messages from the native side (the host, an SDK callback). They may be posted
// from any thread; they are delivered on the main thread, in the frame's native
// message stage, to the scene object of the given name, and only to components
// that take native messages. An unknown object or method is a warning.
#pragma once
#include <mutex>
#include <string>
#include <vector>

namespace eng {

class World;

/// Implemented by components that accept messages from the native side.
class NativeMessageReceiver {
public:
    virtual ~NativeMessageReceiver() = default;
    /// Handles `method` with its argument; false if the method is not one of ours.
    virtual bool onNativeMessage(const std::string& method, const std::string& arg) = 0;
};

class NativeMessageQueue {
public:
    /// Thread-safe.
    void post(const std::string& object, const std::string& method, const std::string& arg);
    /// Main thread: hands every queued message to its receiver.
    void deliver(World& w);

private:
    struct Message {
        std::string object, method, arg;
    };
    std::mutex mu_;
    std::vector<Message> queue_;
};

}  // namespace eng
