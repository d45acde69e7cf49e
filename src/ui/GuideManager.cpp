/*
 * Collects handles in three lists and passes them to a GuideMask object made on demand. Access
 * through inst() first drops whatever belongs to another world. Both ShowGuide and HideGuide leave
 * the lists empty, but a mask that is still up adds a further ShowGuide's elements to those it
 * already has.
 */
#include "ui/GuideManager.h"

#include "engine/scene/World.h"
#include "ui/GuideMask.h"

GuideManager& GuideManager::inst() {
    static GuideManager manager;
    manager.forgetOtherWorld();
    return manager;
}

void GuideManager::forgetOtherWorld() {
    // Handles of an earlier world may name objects of this one: drop them.
    eng::World* now = eng::hasWorld() ? &eng::world() : nullptr;
    // With no world at all `now` is null, which also counts as a change and clears the handles.
    if (now == world_) return;
    world_ = now;
    guide = nullptr;
    targets.clear();
    appendTargets.clear();
    guideContents.clear();
}

GuideManager& GuideManager::SetGuide(const std::vector<eng::RectTransform*>& rts) {
    for (eng::RectTransform* r : rts) targets.emplace_back(r);
    return *this;
}

GuideManager& GuideManager::AppendGuide(const std::vector<eng::RectTransform*>& rts) {
    for (eng::RectTransform* r : rts) appendTargets.emplace_back(r);
    return *this;
}

GuideManager& GuideManager::SetGuideContent(const std::vector<eng::RectTransform*>& rts) {
    // Each ContentInfo is built here and records the parent at this moment, so call this before
    // the element is moved.
    for (eng::RectTransform* r : rts) guideContents.emplace_back(r);
    return *this;
}

GuideManager& GuideManager::ShowGuide(bool autoRefresh) {
    GuideMask* mask = guide.get();
    if (!mask) {
        eng::SceneObject* o = eng::world().createObject("GuideMask");
        o->addComponent<eng::RectTransform>();
        mask = o->addComponent<GuideMask>();
        guide = mask;
    }
    // A handle whose object is gone becomes a null pointer here; the mask skips those.
    auto live = [](const std::vector<eng::Ref<eng::RectTransform>>& list) {
        std::vector<eng::RectTransform*> out;
        for (auto& r : list) out.push_back(r.get());
        return out;
    };
    mask->ShowGuide(live(targets), guideContents, live(appendTargets), autoRefresh);
    // The mask keeps what it was given: handed over twice, every target would count twice.
    targets.clear();
    appendTargets.clear();
    guideContents.clear();
    return *this;
}

void GuideManager::HideGuide() {
    // The mask puts the lifted elements back from its own list, so the lists here can simply be
    // emptied.
    if (GuideMask* mask = guide.get()) mask->HideGuide();
    guide = nullptr;
    guideContents.clear();
    targets.clear();
    appendTargets.clear();
}

bool GuideManager::isAutoRefresh() const {
    const GuideMask* mask = guide.get();
    return mask && mask->isAutoRefresh;
}

void GuideManager::setAutoRefresh(bool on) {
    if (GuideMask* mask = guide.get()) mask->isAutoRefresh = on;
}

bool GuideManager::isShowing() const { return guide.get() != nullptr; }
