/*
 * Passes ad requests to the platform implementation and brings their results back to the caller. A
 * video request parks its callback under the position name until VideoCallBack takes it out,
 * restores the sound and runs it. Native ads are placed over a UI element by measuring it against
 * its canvas and converting to screen pixels. Requests made before an ad is ready poll in a
 * routine, with a stop flag stored by position so that CloseAd can end the wait.
 */
#include "publisher/sdk/ADManager.h"

#include <cmath>
#include <limits>

#include "engine/runtime/Log.h"
#include "engine/scene/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "publisher/sdk/Extend/Sound.h"

namespace Kf {

namespace {

// Screen pixels for a length in UI units; a window of no size or a value out of
// range gives 0 instead of undefined behaviour.
int32_t toPixels(float screen, float win, float v) {
    if (win == 0) return 0;
    // On a screen 1080 wide with a window of 720 units, 100 units become 150 pixels.
    double px = double(screen) / double(win) * double(v);
    if (!std::isfinite(px) || std::fabs(px) >= double(std::numeric_limits<int32_t>::max())) return 0;
    return int32_t(px);  // truncated toward zero
}

struct Pixels {
    int32_t w, h, x, y;
};

Pixels logPixels(const char* prefix, float width, float height, float x, float y, float winW, float winH) {
    float sw = float(eng::world().input().screenWidth()), sh = float(eng::world().input().screenHeight());
    // Widths and x scale by the horizontal ratio, heights and y by the vertical one, so a canvas
    // of another shape still maps onto the full screen.
    Pixels p{toPixels(sw, winW, width), toPixels(sh, winH, height), toPixels(sw, winW, x), toPixels(sh, winH, y)};
    eng::log("winSizeW:" + eng::formatFloat(winW) + " winSizeH:" + eng::formatFloat(winH));
    eng::log(std::string(prefix) + " w: " + std::to_string(p.w) + "  h:" + std::to_string(p.h) +
             "  x:" + std::to_string(p.x) + "  y:" + std::to_string(p.y) + ", " + std::to_string(int(sw)) + "," +
             std::to_string(int(sh)));
    return p;
}

}  // namespace

bool runsInEditorOnWindows() {
    return eng::hasWorld() && eng::world().platform == "WindowsEditor";
}

void ADManager::init() {
    // An implementation that is already set stays, and its own init is not called from here.
    if (!mInterface) {
        mInterface = std::make_shared<ADAndroid>();
        impl().init();
    }
}

bool ADManager::IsAdReady(const std::string& name) {
    // In the Windows editor no ad counts as ready, so OpenAd with a callback answers NotReady
    // there and waiting routines keep polling.
    if (runsInEditorOnWindows()) return false;
    return impl().IsAdReady(name);
}

void ADManager::OpenAd(const std::string& name, ADCallback callback) {
    eng::log("ADManger OpenAd : " + name);
    if (IsAdReady(name)) {
        // Sound is muted only when there is a callback, because VideoCallBack restores it only for
        // a position it finds in the table. The callback is stored before the ad opens since an
        // implementation may answer inside OpenAd, as the desktop one does.
        if (callback) {
            Extend::Sound::SoundMute();
            AddCallBackFun(name, callback);
        }
        impl().OpenAd(name);
    } else if (callback) {
        callback(ADResult::NotReady, nullptr);
    }
}

// A second request for a position still pending joins the first, and one result then runs both
// callbacks in order. An empty callback throws.
void ADManager::AddCallBackFun(const std::string& name, const ADCallback& callBackFun) {
    if (!callBackFun) throw std::invalid_argument("AddCallBackFun callBackFun is null !");
    auto it = callFunDt.find(name);
    if (it != callFunDt.end())
        it->second += callBackFun;
    else
        callFunDt.emplace(name, callBackFun);
}

void ADManager::CloseAd(const std::string& name) {
    eng::log("ADManger CloseAd : " + name);
    auto it = ysEnumDics.find(name);
    if (it != ysEnumDics.end()) {
        // The routine sees the flag only when it next wakes, up to about a second later, and then
        // ends without running its action. Erasing the entry lets the position be requested again
        // at once.
        if (it->second) it->second->stopped = true;
        ysEnumDics.erase(it);
    }
    impl().CloseAd(name);
}

void ADManager::OpenAd(const std::string& name, float width, float height, float x, float y, float winSizeW,
                       float winSizeH) {
    Pixels p = logPixels("", width, height, x, y, winSizeW, winSizeH);
    impl().OpenAd(name, p.w, p.h, p.x, p.y);
}

void ADManager::OpenYsAd(const std::string& name, float width, float height, float x, float y, float winSizeW,
                         float winSizeH) {
    Pixels p = logPixels("openYsAd:", width, height, x, y, winSizeW, winSizeH);
    impl().OpenYsAd(name, p.w, p.h, p.x, p.y);
}

void ADManager::OpenAd(const std::string& name, int32_t pxWidth, int32_t pxHeight, int32_t pxX, int32_t pxY) {
    impl().OpenAd(name, pxWidth, pxHeight, pxX, pxY);
}

void ADManager::OpenYsAd(const std::string& name, int32_t pxWidth, int32_t pxHeight, int32_t pxX, int32_t pxY) {
    impl().OpenYsAd(name, pxWidth, pxHeight, pxX, pxY);
}

// Parameters are taken by value because the routine outlives the call that started it. The stop
// flag is tested after each wait and before readiness, so a closed position never opens late.
eng::Routine ADManager::waitThenRun(std::string name, std::function<void()> action, std::shared_ptr<Waiting> w) {
    for (;;) {
        if (w->stopped) co_return;
        if (IsAdReady(name)) {
            eng::log("ExecuteWhenAdReady callback");
            action();
            co_return;
        }
        co_await eng::WaitSeconds{1.0f};
    }
}

eng::Routine ADManager::ExecuteWhenAdReady(std::string name, std::function<void()> action) {
    // This flag is in no table, so CloseAd cannot end this wait.
    return waitThenRun(std::move(name), std::move(action), std::make_shared<Waiting>());
}

void ADManager::startWaiting(const std::string& name, std::function<void()> action, bool storeFirst) {
    auto w = std::make_shared<Waiting>();
    // Storing first matters when the action erases its own entry: if it ran during startRoutine,
    // an entry stored afterwards would remain and block later requests.
    if (storeFirst) ysEnumDics[name] = w;
    eng::world().startRoutine(this, waitThenRun(name, std::move(action), w));
    if (!storeFirst) ysEnumDics[name] = w;
}

void ADManager::OpenYsAdWhenReady(const std::string& name, float width, float height, float x, float y, float winSizeW,
                                  float winSizeH) {
    if (ysEnumDics.count(name)) {
        eng::warning("Don't open same positionName repeated!");
        return;
    }
    // Started before it is stored: the entry stays until CloseAd for the position.
    startWaiting(
        name, [=, this] { OpenYsAd(name, width, height, x, y, winSizeW, winSizeH); }, false);
}

ADManager::NativeParam ADManager::ConvertNativeParam(eng::RectTransform* rect) {
    NativeParam p;
    eng::Canvas* c = rect ? eng::Canvas::of(rect->object()) : nullptr;
    eng::Canvas* root = c ? c->rootCanvas() : nullptr;
    auto* rootRect = root ? root->getComponent<eng::RectTransform>() : nullptr;
    // Without an element, a canvas or a root rectangle, the default parameters are returned.
    if (!rootRect) return p;
    // A stand-in for the whole canvas, measured in the element's own frame beside it.
    eng::World& w = rect->object().world();
    eng::SceneObject* temp = w.createObject("temp", &root->object());
    auto* t = temp->addComponent<eng::RectTransform>();
    t->pivot = t->anchorMin = t->anchorMax = {0, 0};
    t->setAnchoredPosition({0, 0});
    temp->transform().setLocalScale({1, 1, 1});
    t->sizeDelta = rootRect->rect().size();
    eng::UiBounds b1 = eng::RectTransform::boundsRelativeTo(rect->transform(), *rect);
    eng::UiBounds b2 = eng::RectTransform::boundsRelativeTo(rect->transform(), *t);
    w.destroyImmediate(temp);
    p.width = b1.size().x;
    p.height = b1.size().y;
    // The offset runs from the canvas's top-left corner, with y flipped to point down. For a
    // canvas from (-300, -500) to (300, 500) and an element from (-50, -20) to (50, 20), x is 250
    // and y is 480.
    p.x = b1.min.x - b2.min.x;
    p.y = b2.max.y - b1.max.y;
    p.winWidth = b2.size().x;
    p.winHeight = b2.size().y;
    eng::log("ConvertNativeParam: width:" + eng::formatFloat(p.width) + " height:" + eng::formatFloat(p.height) +
             " x:" + eng::formatFloat(p.x) + " y:" + eng::formatFloat(p.y) +
             " winWidth:" + eng::formatFloat(p.winWidth) + " winHeight:" + eng::formatFloat(p.winHeight));
    return p;
}

void ADManager::OpenYsAd(eng::RectTransform* rect, const std::string& name) {
    NativeParam p = ConvertNativeParam(rect);
    OpenYsAd(name, p.width, p.height, p.x, p.y, p.winWidth, p.winHeight);
}

void ADManager::OpenNativeAd(eng::RectTransform* rect, const std::string& name) {
    NativeParam p = ConvertNativeParam(rect);
    OpenAd(name, p.width, p.height, p.x, p.y, p.winWidth, p.winHeight);
}

void ADManager::OpenYsAdWhenReady(eng::RectTransform* rect, const std::string& name) {
    if (ysEnumDics.count(name)) {
        eng::warning("Don't open same positionName repeated!");
        return;
    }
    eng::Ref<eng::RectTransform> r = rect;
    // The element is measured when the ad becomes ready, so the ad lands where the element is
    // then. The entry is erased after opening, so unlike the overload with explicit sizes, the
    // position can be requested again without CloseAd.
    startWaiting(
        name,
        [this, r, name] {
            OpenYsAd(r.get(), name);
            ysEnumDics.erase(name);
        },
        true);
}

void ADManager::VideoCallBack(const std::string& text) {
    ADParam param = ADParam::Parse(text);
    std::string position = param.GetPositionName();
    ADResult result = param.GetResult();
    auto it = callFunDt.find(position);
    // A result nobody waits for is dropped, and the sound is left as it is.
    if (it == callFunDt.end()) return;
    // Out of the table before it runs: a callback that opens the next ad for the
    // same position registers anew instead of being wiped afterwards.
    ADCallback cb = std::move(it->second);
    callFunDt.erase(it);
    Extend::Sound::SoundOpen();
    // The param lives on this stack frame, so a callback must copy what it wants to keep.
    cb(result, &param);
}

void ADManager::AdClicked(const std::string& name) {
    if (adClickFun) adClickFun(name);
}

bool ADManager::onNativeMessage(const std::string& method, const std::string& arg) {
    // False tells the caller that the message was not handled here.
    if (method != "VideoCallBack") return false;
    VideoCallBack(arg);
    return true;
}

}  // namespace Kf
