// The hook a plain singleton gets once, right after the creator constructed it.
#pragma once

namespace Kf::Extend {

class ISingleton {
public:
    virtual ~ISingleton() = default;
    virtual void OnSingletonInit() = 0;
};

}  // namespace Kf::Extend
