/*
 * Builds the toast's objects on first use and reuses them afterwards. Show stops any running
 * animation, wakes the box at half size, chains the grow, shrink and hide steps, then chooses the
 * width rule and sets the text. The objects that build() stores in the fields are the ones Show
 * works on, so build() has to come first.
 */
#include "ui/HintPanel.h"

#include "engine/runtime/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace {

/// Length in UTF-16 units, as the toast's width rule counts.
size_t utf16Length(const std::string& s) {
    // The lead byte gives the length of each UTF-8 sequence. Four-byte characters count 2, as a
    // surrogate pair; the rest count 1, so "广告" is 6 bytes but 2 units. A byte that starts no
    // valid sequence counts as one and advances by one, so malformed text cannot stall the loop.
    size_t n = 0;
    for (size_t i = 0; i < s.size();) {
        auto c = static_cast<unsigned char>(s[i]);
        size_t len = c < 0x80 ? 1 : c >> 5 == 0x6 ? 2 : c >> 4 == 0xE ? 3 : c >> 3 == 0x1E ? 4 : 1;
        n += len == 4 ? 2 : 1;
        i += len;
    }
    return n;
}

}  // namespace

void HintPanel::build() {
    eng::World& w = object().world();
    eng::SceneObject* cansas = w.createObject("Cansas");
    cansas->addComponent<eng::RectTransform>();
    cansas->transform().setParent(&transform(), true);
    auto* canvas = cansas->addComponent<eng::Canvas>();
    canvas->renderMode = eng::RenderMode::ScreenSpaceOverlay;
    canvas->sortingOrder = 20000;
    auto* scaler = cansas->addComponent<eng::CanvasScaler>();
    scaler->uiScaleMode = eng::ScaleMode::ScaleWithScreenSize;
    scaler->referenceResolution = {640, 1136};
    // A portrait layout that also sits well in a landscape window.
    scaler->screenMatchMode = eng::ScreenMatchMode::Expand;

    eng::SceneObject* box = w.createObject("Image");
    auto* boxRect = box->addComponent<eng::RectTransform>();
    auto* group = box->addComponent<eng::VerticalLayoutGroup>();
    group->padding = {10, 10, 5, 5};
    // The group sizes the label and the fitter sizes the box to the group's preferred size, so the
    // frame follows the text.
    group->childControlWidth = true;
    group->childControlHeight = true;
    auto* fit = box->addComponent<eng::ContentSizeFitter>();
    fit->horizontalFit = eng::FitMode::PreferredSize;
    fit->verticalFit = eng::FitMode::PreferredSize;
    auto* image = box->addComponent<eng::Image>();
    boxRect->setParent(&cansas->transform(), true);
    boxRect->setAnchoredPosition({0, 0});
    image->color = {0.3962264f, 0.25979f, 0.25979f, 1};
    image->sprite = "out_ui_kuang";
    image->type = eng::ImageType::Sliced;
    ImagePlimsel = box;
    ImageTer = fit;

    eng::SceneObject* label = w.createObject("Text");
    auto* labelRect = label->addComponent<eng::RectTransform>();
    auto* t = label->addComponent<eng::Text>();
    t->font = "Arial.ttf";
    t->fontSize = 30;
    t->alignment = eng::TextAnchor::MiddleCenter;
    auto* textFit = label->addComponent<eng::ContentSizeFitter>();
    textFit->horizontalFit = eng::FitMode::PreferredSize;
    textFit->verticalFit = eng::FitMode::PreferredSize;
    labelRect->setParent(&box->transform(), true);
    labelRect->setAnchoredPosition({0, 0});
    text = t;
    TextTer = textFit;
}

void HintPanel::Show(const std::string& s) {
    if (!ImagePlimsel.get()) build();
    eng::SceneObject& box = *ImagePlimsel;
    eng::TweenSystem& tweens = object().world().tweens();
    // The old chain must go first, or its last step could hide the box while the new message is
    // showing.
    tweens.kill(box.transform());
    box.setActive(true);
    box.transform().setLocalScale({0.5f, 0.5f, 0.5f});
    // The callbacks run later, when the box may be gone, so they hold a handle and test it before
    // use.
    eng::Ref<eng::SceneObject> boxRef(&box);
    tweens.scaleTo(box.transform(), {1, 1, 1}, 1.0f).ease(eng::Ease::OutBack).unscaled().onComplete([boxRef, &tweens] {
        eng::SceneObject* b = boxRef.get();
        if (!b) return;
        tweens.scaleTo(b->transform(), {0.5f, 0.5f, 0.5f}, 0.5f).ease(eng::Ease::InQuad).unscaled().onComplete([boxRef] {
            if (eng::SceneObject* b2 = boxRef.get()) b2->setActive(false);
        });
    });
    const bool wide = utf16Length(s) > 17;
    // Set on each call, so a short message after a long one fits its text again. Only the
    // horizontal fit changes: the vertical one keeps following the wrapped lines.
    const eng::FitMode h = wide ? eng::FitMode::Unconstrained : eng::FitMode::PreferredSize;
    ImageTer->horizontalFit = h;
    TextTer->horizontalFit = h;
    if (wide) {
        auto* rt = box.getComponent<eng::RectTransform>();
        rt->sizeDelta = {500, rt->sizeDelta.y};
    }
    text->text = s;
}
