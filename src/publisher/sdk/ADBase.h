// The ad platform implementations: the defaults in ADBase, the Android one calling
// the host activity, and the desktop one that answers locally.
#pragma once
#include <cstdint>
#include <string>

#include "publisher/sdk/Extend/ClassRegistry.h"

namespace Kf {

class ADBase : public Extend::PlatformObject {
public:
    virtual void OpenAd(const std::string&) {}
    /// A native ad over a pixel rectangle (x, y from the top-left corner).
    virtual void OpenAd(const std::string&, int32_t, int32_t, int32_t, int32_t) {}
    virtual void OpenYsAd(const std::string&, int32_t, int32_t, int32_t, int32_t) {}
    virtual void CloseAd(const std::string&) {}
    virtual bool IsAdReady(const std::string&) { return true; }
    virtual bool IsAdBeOpenInLevel(const std::string&, int32_t) { return true; }
    virtual std::string GetAdPositionParam(const std::string&, const std::string&) { return ""; }
    virtual bool IsAdTypeExist(const std::string&) { return true; }
    virtual int32_t GetVideoLimitOpenNum() { return 0; }
};

class ADAndroid : public ADBase {
public:
    void OpenAd(const std::string& name) override;
    void OpenAd(const std::string& name, int32_t width, int32_t height, int32_t x, int32_t y) override;
    void OpenYsAd(const std::string& name, int32_t width, int32_t height, int32_t x, int32_t y) override;
    void CloseAd(const std::string& name) override;
    bool IsAdReady(const std::string& name) override;
    bool IsAdBeOpenInLevel(const std::string& name, int32_t level) override;
    std::string GetAdPositionParam(const std::string& name, const std::string& param) override;
    bool IsAdTypeExist(const std::string& name) override;
    int32_t GetVideoLimitOpenNum() override;
};

class ADPc : public ADBase {
public:
    /// Answers at once as a watched video, through ADManager's callback.
    void OpenAd(const std::string& name) override;
    using ADBase::OpenAd;
    static constexpr const char* kTestSid = "pc-test-sid";
    static constexpr const char* kTestAgent = "pc-test-agent";
};

}  // namespace Kf
