// A multicast callback: subscribers are called in subscription order. Raising a
// signal with no subscribers does nothing, and a handler may unsubscribe itself.
#pragma once
#include <functional>
#include <utility>
#include <vector>

namespace eng {

template <class... Args>
class Signal {
public:
    using Handler = std::function<void(Args...)>;
    /// Returns a token for unsubscribe.
    int subscribe(Handler h) {
        int id = ++next_;
        handlers_.push_back({id, std::move(h)});
        return id;
    }
    void unsubscribe(int id) {
        for (auto& e : handlers_)
            if (e.first == id) e.second = nullptr;
    }
    bool hasSubscribers() const {
        for (auto& e : handlers_)
            if (e.second) return true;
        return false;
    }
    void clear() { handlers_.clear(); }
    void operator()(Args... args) {
        auto copy = handlers_;
        for (auto& e : copy)
            if (e.second) e.second(args...);
        std::erase_if(handlers_, [](const auto& e) { return !e.second; });
    }

private:
    std::vector<std::pair<int, Handler>> handlers_;
    int next_ = 0;
};

}  // namespace eng
