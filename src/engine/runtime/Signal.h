// A multicast callback: subscribers are called in subscription order. Raising a
// signal with no subscribers does nothing. Handlers may subscribe and unsubscribe
// during a raise: a new one is first called by the next raise, and a removed one is
// not called again, not even later in the same raise (its owner may be gone).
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
    void clear() {
        for (auto& e : handlers_) e.second = nullptr;
        if (raising_ == 0) handlers_.clear();
    }
    void operator()(Args... args) {
        struct Depth {
            Signal& s;
            explicit Depth(Signal& s_) : s(s_) { ++s.raising_; }
            ~Depth() {
                if (--s.raising_ == 0) std::erase_if(s.handlers_, [](const auto& e) { return !e.second; });
            }
        } depth(*this);
        size_t n = handlers_.size();
        for (size_t i = 0; i < n && i < handlers_.size(); ++i)
            if (handlers_[i].second) {
                Handler h = handlers_[i].second;  // stays alive if it unsubscribes itself
                h(args...);
            }
    }

private:
    std::vector<std::pair<int, Handler>> handlers_;
    int next_ = 0;
    int raising_ = 0;  // nested raises in progress; the list only shrinks outside them
};

}  // namespace eng
