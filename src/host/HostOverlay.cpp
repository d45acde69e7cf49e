/*
 * Builds a tree of UI objects once and then keeps it in step with the state of a HostScreen.
 * build() creates the objects and keeps references to the parts that change; update() ticks the
 * screen and calls sync(), which shows, hides and refills those parts and leaves the native ad
 * boxes to syncNatives(). Taps travel the other way: a button calls a method of the screen, and
 * the result appears at the next sync(). The screen is held weakly, so it has to be locked before
 * each use.
 */
#include "host/HostOverlay.h"

#include <cmath>

#include "engine/scene/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "host/HostScreen.h"

namespace host {

namespace {

using eng::Color;
using eng::SceneObject;
using eng::Vec2;

// The game's look: the screens' frame sprite, white text, warm accents.
const Color kBackdrop{0.02f, 0.02f, 0.06f, 0.78f};
const Color kCard{0.16f, 0.17f, 0.27f, 0.97f};
const Color kQuit{0.82f, 0.27f, 0.24f, 1};
const Color kCalm{0.25f, 0.58f, 0.42f, 1};
const Color kWhite{1, 1, 1, 1};
const Color kMuted{0.78f, 0.80f, 0.88f, 1};

// Anchors and pivot are fractions from 0 to 1, with y growing upwards; pos and size are in canvas
// units, not pixels.
eng::RectTransform* place(SceneObject* o, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 pos, Vec2 size) {
    auto* r = o->addComponent<eng::RectTransform>();
    r->anchorMin = anchorMin;
    r->anchorMax = anchorMax;
    r->pivot = pivot;
    r->sizeDelta = size;
    r->setAnchoredPosition(pos);
    return r;
}

SceneObject* centred(SceneObject* parent, const std::string& name, Vec2 pos, Vec2 size) {
    SceneObject* o = parent->world().createObject(name, parent);
    place(o, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, pos, size);
    return o;
}

SceneObject* filling(SceneObject* parent, const std::string& name) {
    SceneObject* o = parent->world().createObject(name, parent);
    place(o, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    return o;
}

// A sprite name switches the image to sliced drawing. With takesTaps false the image is no raycast
// target, so it does not keep a tap from what lies beneath.
eng::Image* paint(SceneObject* o, const Color& c, const std::string& sprite = "", bool takesTaps = true) {
    auto* im = o->addComponent<eng::Image>();
    im->color = c;
    im->raycastTarget = takesTaps;
    if (!sprite.empty()) {
        im->sprite = sprite;
        im->type = eng::ImageType::Sliced;
    }
    return im;
}

// A label is no raycast target, because button() lays one over its whole area and the tap has to
// reach the button's own image.
eng::Text* label(SceneObject* parent, const std::string& name, const std::string& text, int size, const Color& c,
                 Vec2 pos, Vec2 box, eng::TextAnchor align = eng::TextAnchor::MiddleCenter) {
    SceneObject* o = centred(parent, name, pos, box);
    auto* t = o->addComponent<eng::Text>();
    t->text = text;
    t->fontSize = size;
    t->color = c;
    t->alignment = align;
    t->raycastTarget = false;
    return t;
}

template <class F>
SceneObject* button(SceneObject* parent, const std::string& name, const std::string& text, Vec2 pos, Vec2 size,
                    const Color& c, F onTap) {
    SceneObject* o = centred(parent, name, pos, size);
    paint(o, c, "ui_button");
    o->addComponent<eng::Button>()->onClick.subscribe(std::move(onTap));
    // The letter size follows the height: 84 high gives int(35.28) = 35, while the × sign gets a
    // larger share, 72 high giving int(44.64) = 44.
    label(o, name + "Label", text, int(size.y * (text == "×" ? 0.62f : 0.42f)), kWhite, {0, 0}, size);
    return o;
}

SceneObject* card(SceneObject* parent, const std::string& name, Vec2 size) {
    SceneObject* o = centred(parent, name, {0, 0}, size);
    paint(o, kCard, "out_ui_kuang");
    return o;
}

}  // namespace

// Skips equal text, because sync() passes the same strings frame after frame and only a real
// change needs new vertices.
void HostOverlay::setText(eng::Text* t, const std::string& s) {
    if (!t || t->text == s) return;
    t->text = s;
    t->setVerticesDirty();
}

// Call it once: a second call would add another canvas and another set of children to the same
// object.
void HostOverlay::build(std::weak_ptr<HostScreen> screen) {
    activity_ = std::move(screen);
    SceneObject* root = &object();
    place(root, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    auto* canvas = root->addComponent<eng::Canvas>();
    canvas->sortingOrder = 32000;  // above every canvas of the game
    auto* scaler = root->addComponent<eng::CanvasScaler>();
    scaler->uiScaleMode = eng::ScaleMode::ScaleWithScreenSize;
    scaler->referenceResolution = {640, 1136};
    scaler->matchWidthOrHeight = 1;
    root->addComponent<eng::GraphicRaycaster>();
    std::weak_ptr<HostScreen> weak = activity_;
    // Wraps a handler so that the button holds only a weak pointer. A tap after the screen is gone
    // does nothing, and the locked pointer keeps the screen alive until the handler returns.
    auto with = [weak](auto f) {
        return [weak, f] {
            if (auto a = weak.lock()) f(*a);
        };
    };

    nativeLayer_ = filling(root, "HostNativeAds");

    SceneObject* banner = root->world().createObject("HostBanner", root);
    place(banner, {0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 64});
    paint(banner, Color{0.10f, 0.32f, 0.45f, 0.92f}, "", false);
    label(banner, "HostBannerText", "横幅广告 · 模拟 (banner)", 26, kWhite, {0, 0}, {600, 60});
    banner_ = banner;

    SceneObject* blocker = filling(root, "HostBlocker");
    paint(blocker, kBackdrop);
    blocker_ = blocker;

    SceneObject* ad = card(root, "HostAd", {560, 820});
    adTitle_ = label(ad, "HostAdTitle", "", 40, kWhite, {0, 350}, {480, 60});
    SceneObject* art = centred(ad, "HostAdArt", {0, 60}, {480, 460});
    paint(art, Color{0.55f, 0.13f, 0.32f, 1}, "out_ui_kuang", false);
    label(art, "HostAdArtTitle", "烟花大师", 64, Color{1, 0.86f, 0.45f, 1}, {0, 90}, {460, 90});
    label(art, "HostAdArtLine", "Simulated ad — desktop build", 24, kMuted, {0, 10}, {460, 40});
    adCountdown_ = label(art, "HostAdCountdown", "", 96, kWhite, {0, -120}, {300, 120});
    adBody_ = label(ad, "HostAdBody", "", 26, kMuted, {0, -240}, {500, 40});
    adHint_ = label(ad, "HostAdHint", "", 24, kMuted, {0, -290}, {500, 40});
    button(ad, "HostAdClose", "×", {230, 360}, {72, 72}, kQuit,
           with([](HostScreen& a) { a.closeFullScreenAd(); }));
    ad_ = ad;

    SceneObject* exit = card(root, "HostExitDialog", {520, 380});
    label(exit, "HostExitTitle", "渠道退出", 40, kWhite, {0, 120}, {460, 60});
    label(exit, "HostExitText", "确定要退出游戏吗？", 30, kMuted, {0, 40}, {460, 50});
    button(exit, "HostExitQuit", "退出", {-110, -100}, {190, 84}, kQuit,
           with([](HostScreen& a) { a.exitDialogQuit(); }));
    button(exit, "HostExitCancel", "取消", {110, -100}, {190, 84}, kCalm,
           with([](HostScreen& a) { a.exitDialogCancel(); }));
    exitDialog_ = exit;

    SceneObject* debug = card(root, "HostDebugDialog", {580, 760});
    label(debug, "HostDebugTitle", "SDK 调试", 40, kWhite, {0, 320}, {500, 60});
    debugText_ = label(debug, "HostDebugText", "", 24, kMuted, {0, 10}, {500, 540}, eng::TextAnchor::UpperLeft);
    button(debug, "HostDebugClose", "关闭", {0, -320}, {220, 84}, kCalm,
           with([](HostScreen& a) { a.closeDebugDialog(); }));
    debugDialog_ = debug;

    sync();
}

void HostOverlay::update() {
    // The tick comes first, so a video that ends in this frame is already gone when sync() reads
    // the state.
    if (auto a = activity_.lock()) a->tick();
    sync();
}

void HostOverlay::sync() {
    auto a = activity_.lock();
    if (!a) return;
    auto show = [](const eng::Ref<SceneObject>& o, bool on) {
        if (SceneObject* p = o.get(); p && p->activeSelf() != on) p->setActive(on);
    };
    const auto& ad = a->fullScreenAd();
    show(ad_, bool(ad));
    // One card at a time: the ad hides both dialogs and the exit dialog hides the debug dialog. A
    // dialog hidden this way is still open and returns when the one before it closes. The blocker
    // is up for any of the three.
    show(exitDialog_, !ad && a->exitDialogShown());
    show(debugDialog_, !ad && !a->exitDialogShown() && a->debugDialogShown());
    show(blocker_, ad || a->exitDialogShown() || a->debugDialogShown());
    show(banner_, a->bannerShown());
    if (ad) {
        bool rewarded = ad->kind == HostScreen::AdKind::Rewarded;
        setText(adTitle_.get(), rewarded ? "激励视频" : "插屏广告");
        setText(adBody_.get(), "广告位 " + ad->position);
        // Rounded up, so 4.2 seconds left reads 5, and 0 appears only when the time has run out.
        setText(adCountdown_.get(), rewarded ? std::to_string(int(std::ceil(a->videoSecondsLeft()))) : "");
        setText(adHint_.get(), rewarded ? "看完视频即可获得奖励，提前关闭则没有" : "点击 × 关闭广告");
    }
    if (a->debugDialogShown()) {
        const HostConfig& c = a->config();
        std::string s = "渠道: " + c.channel + "\n调试: " + (c.sdkDebug ? "true" : "false") +
                        "\n自带退出框: " + (c.ownExitDialog ? "true" : "false") + "\n\n广告就绪:\n";
        for (const char* p : kAdPositions)
            s += std::string("  ") + p + ": " + (a->adReady(p) ? "ready" : "not ready") + "\n";
        s += "\n最近统计:\n";
        for (const std::string& e : a->recentEvents()) s += "  " + e + "\n";
        setText(debugText_.get(), s);
    }
    syncNatives(*a);
}

void HostOverlay::syncNatives(HostScreen& a) {
    SceneObject* layer = nativeLayer_.get();
    if (!layer) return;
    // Boxes the host no longer lists go first. The loop goes on from what erase() returns, since
    // the erased iterator may not be advanced.
    for (auto it = natives_.begin(); it != natives_.end();) {
        if (!a.nativeAds().count(it->first)) {
            if (SceneObject* o = it->second.get()) object().world().destroyImmediate(o);
            it = natives_.erase(it);
        } else {
            ++it;
        }
    }
    eng::Canvas* canvas = object().getComponent<eng::Canvas>();
    // Pixels per canvas unit. A missing canvas or a scale that is not positive falls back to 1,
    // which keeps the divisions below valid.
    float k = canvas ? canvas->scaleFactor() : 1;
    if (k <= 0) k = 1;
    for (const auto& [position, box] : a.nativeAds()) {
        // For a new position operator[] adds an empty reference, and the test below then creates
        // its object; a known one is only moved and resized.
        eng::Ref<SceneObject>& ref = natives_[position];
        if (!ref) {
            SceneObject* o = object().world().createObject("HostNative_" + position, layer);
            place(o, {0, 1}, {0, 1}, {0, 1}, {0, 0}, {0, 0});
            paint(o, Color{0.95f, 0.62f, 0.20f, 0.55f}, "", false);
            label(o, "HostNativeText_" + position, "原生广告 · " + position, 22, kWhite, {0, 0}, {300, 40});
            ref = o;
        }
        auto* r = ref->getComponent<eng::RectTransform>();
        // Pixels from the top-left corner to canvas units.
        r->sizeDelta = {box.width / k, box.height / k};
        // With k = 2, a box of 300 x 100 pixels at (40, 60) becomes 150 x 50 units at (20, -30).
        // The sign of y changes because the box counts down from the top and the canvas counts up.
        r->setAnchoredPosition({box.x / k, -box.y / k});
    }
}

}  // namespace host
