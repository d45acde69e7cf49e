// A multicast ad callback: several callbacks combined into one value run in the
// order they were added. The param is nullptr when the ad was not ready.
#pragma once
#include <functional>
#include <vector>

#include "publisher/sdk/ADParam.h"
#include "publisher/sdk/ADResult.h"

namespace Kf {

class ADCallback {
public:
    using Fn = std::function<void(ADResult, const ADParam*)>;
    ADCallback() = default;
    ADCallback(std::nullptr_t) {}
    template <class F, class = std::enable_if_t<std::is_invocable_v<F&, ADResult, const ADParam*>>>
    ADCallback(F f) {
        fns_.emplace_back(std::move(f));
    }

    explicit operator bool() const { return !fns_.empty(); }
    /// Appends `o`'s callbacks behind this one's.
    ADCallback& operator+=(const ADCallback& o) {
        fns_.insert(fns_.end(), o.fns_.begin(), o.fns_.end());
        return *this;
    }
    void operator()(ADResult r, const ADParam* p) const {
        auto fns = fns_;  // a callback may replace the value it was called through
        for (auto& f : fns)
            if (f) f(r, p);
    }
    size_t count() const { return fns_.size(); }

private:
    std::vector<Fn> fns_;
};

}  // namespace Kf
