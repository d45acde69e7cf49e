/*
 * Posting appends under the mutex; delivery swaps the whole queue out and calls receivers with the
 * lock released. A receiver may therefore post without deadlock, and its message waits for the
 * next delivery. Messages go out in the order they were queued.
 */
#include "engine/runtime/NativeMessages.h"

#include "engine/runtime/Log.h"
#include "engine/scene/World.h"

namespace eng {

void NativeMessageQueue::post(const std::string& object, const std::string& method, const std::string& arg) {
    std::lock_guard<std::mutex> lock(mu_);
    queue_.push_back({object, method, arg});
}

void NativeMessageQueue::deliver(World& w) {
    std::vector<Message> q;
    {
        std::lock_guard<std::mutex> lock(mu_);
        q.swap(queue_);
    }
    for (auto& m : q) {
        SceneObject* o = w.find(m.object);
        if (!o) {
            warning("native message " + m.method + " for unknown object " + m.object);
            continue;
        }
        ObjectId id = o->id();
        // Every receiver on the object is offered the message, and one acceptance is enough to
        // silence the warning.
        bool handled = false;
        // By index, re-resolving: a receiver may destroy its object or add components.
        for (size_t i = 0; o && i < o->components().size(); ++i)
            if (auto* r = dynamic_cast<NativeMessageReceiver*>(o->components()[i].get())) {
                if (r->onNativeMessage(m.method, m.arg)) handled = true;
                // Null once the object is gone, which ends the loop.
                o = w.resolve(id);
            }
        if (!handled) warning("native message " + m.method + " has no receiver on " + m.object);
    }
}

}  // namespace eng
