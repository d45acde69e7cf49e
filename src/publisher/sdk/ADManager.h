// Ads by position name: readiness, opening with an optional callback, closing,
// native ads over pixel rectangles, and the native SDK's answer "VideoCallBack",
// which arrives as a native message to the scene object "ADManager". Callbacks
// wait per position until that answer; several for one position fire together.
// Audio is paused while a rewarded ad with a callback plays.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/runtime/NativeMessages.h"
#include "engine/runtime/Routine.h"
#include "engine/scene/FieldVisitor.h"
#include "publisher/sdk/ADBase.h"
#include "publisher/sdk/ADCallback.h"
#include "publisher/sdk/Extend/MonoSingleton.h"

namespace eng {
class RectTransform;
}

namespace Kf {

class ADManager : public Extend::MonoSingleton<ADManager, ADBase>,
                  public Extend::SingletonInterface<ADManager>,
                  public eng::NativeMessageReceiver {
    ENG_COMPONENT(ADManager, "ADManager")
public:
    template <class V>
    void fields(V&) {}

    /// Keeps an implementation already set, else makes the Android one.
    void init() override;

    /// Opens the position's ad. Not ready: the callback (if any) gets NotReady at once.
    void OpenAd(const std::string& name, ADCallback callback = nullptr);
    bool IsAdReady(const std::string& name);
    /// Closes the position's ad and stops a wait-then-open still pending for it.
    void CloseAd(const std::string& name);
    /// Native ad over a UI element's rectangle, converted to screen pixels.
    void OpenYsAd(eng::RectTransform* rect, const std::string& name = "yuans");
    /// The same through the five-argument native form.
    void OpenNativeAd(eng::RectTransform* rect, const std::string& name = "yuans");
    /// OpenYsAd(rect, name) once the position is ready; refused while one is waiting.
    void OpenYsAdWhenReady(eng::RectTransform* rect, const std::string& name);
    /// Native ad over a rectangle in UI units of a window winSizeW x winSizeH.
    void OpenAd(const std::string& name, float width, float height, float x, float y, float winSizeW, float winSizeH);
    void OpenYsAd(const std::string& name, float width, float height, float x, float y, float winSizeW, float winSizeH);
    /// Native ad over a pixel rectangle, forwarded unchanged.
    void OpenAd(const std::string& name, int32_t pxWidth, int32_t pxHeight, int32_t pxX, int32_t pxY);
    void OpenYsAd(const std::string& name, int32_t pxWidth, int32_t pxHeight, int32_t pxX, int32_t pxY);
    /// The float form, once the position is ready; refused while one is registered.
    void OpenYsAdWhenReady(const std::string& name, float width, float height, float x, float y, float winSizeW,
                           float winSizeH);
    /// Checks readiness now and then every 1 s of scaled time; runs `action` once ready.
    eng::Routine ExecuteWhenAdReady(std::string name, std::function<void()> action);
    /// The native SDK's answer: "position#result#ecpm#sid#agent#openType".
    void VideoCallBack(const std::string& text);
    bool IsAdBeOpenInLevel(const std::string& name, int32_t level) { return impl().IsAdBeOpenInLevel(name, level); }
    std::string GetAdPositionParam(const std::string& name, const std::string& param) {
        return impl().GetAdPositionParam(name, param);
    }
    bool IsAdTypeExist(const std::string& name) { return impl().IsAdTypeExist(name); }
    int32_t GetVideoLimitOpenNum() { return impl().GetVideoLimitOpenNum(); }
    void AdClicked(const std::string& name);
    void RegisterAdClickedCallFun(std::function<void(const std::string&)> f) { adClickFun = std::move(f); }
    void UnRegisterAdClickedCallFun() { adClickFun = nullptr; }

    bool onNativeMessage(const std::string& method, const std::string& arg) override;

    /// A UI element's rectangle in its root canvas, in UI units, x and y from the
    /// canvas's top-left corner; all 0 when the element is on no canvas.
    struct NativeParam {
        float width = 0, height = 0, x = 0, y = 0, winWidth = 0, winHeight = 0;
    };
    static NativeParam ConvertNativeParam(eng::RectTransform* rect);

    /// A pending wait-then-open; stopping it ends the routine at its next check.
    struct Waiting {
        bool stopped = false;
    };

    std::map<std::string, ADCallback> callFunDt;
    std::function<void(const std::string&)> adClickFun;
    std::map<std::string, std::shared_ptr<Waiting>> ysEnumDics;

private:
    void AddCallBackFun(const std::string& name, const ADCallback& callBackFun);
    eng::Routine waitThenRun(std::string name, std::function<void()> action, std::shared_ptr<Waiting> w);
    void startWaiting(const std::string& name, std::function<void()> action, bool storeFirst);
};

/// True inside the development editor on Windows, where ads never answer.
bool runsInEditorOnWindows();

}  // namespace Kf
