// The UI of one frame: a portrait menu of 100 entries (an image and a 20-character
// label each: 200 graphics, 2,000 glyphs) in a grid inside a paged scroll view, laid
// out, ray cast once for the hovering pointer and batched. Target: at most 1 ms of
// CPU per frame and at most 3 draw calls per canvas.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/runtime/Resources.h"
#include "engine/scene/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"

namespace {

using namespace eng;

// The size is an offset from the anchors, not always the final size: where the anchors stretch, as
// on the labels below, {-10, -10} means 10 units less than the parent on each axis.
RectTransform* element(World& w, const std::string& name, SceneObject* parent, Vec2 size) {
    auto* r = w.createObject(name, parent)->addComponent<RectTransform>();
    r->sizeDelta = size;
    return r;
}

void UiFrame(benchmark::State& state) {
    // The images find this sprite by its name, so both strings must match. It is 64 x 64 pixels of
    // four bytes, and the 8-pixel borders are what the Sliced images below are cut by.
    Resources::registerSprite("bench_icon", 64, 64, std::vector<uint8_t>(64 * 64 * 4, 200), {8, 8, 8, 8});
    World w;
    w.input().setScreenSize(1280, 720);
    SceneObject* cv = w.createObject("Canvas");
    cv->addComponent<RectTransform>();
    cv->addComponent<Canvas>();
    auto* scaler = cv->addComponent<CanvasScaler>();
    scaler->uiScaleMode = ScaleMode::ScaleWithScreenSize;
    scaler->referenceResolution = {640, 1136};
    scaler->matchWidthOrHeight = 1;
    cv->addComponent<GraphicRaycaster>();
    RectTransform* port = element(w, "View", cv, {600, 1000});
    port->object().addComponent<RectMask>();
    port->object().addComponent<ScrollView>()->paged = true;
    // The width starts at 0 because the fitter below sets it from the grid: 100 entries in 10 rows
    // make 10 columns of 190, at least 1900 units, so most entries lie outside the 600-wide view.
    RectTransform* content = element(w, "Content", &port->object(), {0, 1000});
    content->anchorMin = content->anchorMax = content->pivot = {0, 1};
    auto* grid = content->object().addComponent<GridLayoutGroup>();
    grid->cellSize = {190, 95};
    grid->constraint = GridConstraint::FixedRowCount;
    grid->constraintCount = 10;
    grid->startAxis = GridAxis::Vertical;
    auto* fit = content->object().addComponent<ContentSizeFitter>();
    fit->horizontalFit = FitMode::PreferredSize;
    port->object().getComponent<ScrollView>()->content = &content->object();
    for (int i = 0; i < 100; ++i) {
        RectTransform* e = element(w, "Entry" + std::to_string(i), &content->object(), {190, 95});
        auto* img = e->object().addComponent<Image>();
        img->sprite = "bench_icon";
        img->type = ImageType::Sliced;
        RectTransform* label = element(w, "Label", &e->object(), {-10, -10});
        label->anchorMin = {0, 0};
        label->anchorMax = {1, 1};
        auto* t = label->object().addComponent<Text>();
        // Counting from 1000 keeps each number at four digits (1000 to 1099), so all labels have
        // the same length.
        t->text = "Entry " + std::to_string(1000 + i) + " 烟花点火 ok!";  // 20 characters
        t->fontSize = 18;
        t->alignment = TextAnchor::MiddleCenter;
    }
    // One whole step runs before the timing, which keeps first-frame work out of the figures.
    w.step(1.0 / 60);
    for (auto _ : state) {
        // Only the UI update and one ray cast at the screen's centre are timed, not the rest of a
        // world step.
        w.ui().update(w);
        auto hits = w.events().raycastUi(w, {640, 360});
        benchmark::DoNotOptimize(hits);
    }
    // These figures describe the last update alone. The scene has one canvas, so its batch count
    // needs no division.
    const UiSystem::Stats& s = w.ui().lastStats();
    state.counters["graphics"] = s.graphics;
    state.counters["vertices"] = s.vertices;
    state.counters["draws_per_canvas"] = s.batches;
}
BENCHMARK(UiFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

// This defines main, so the file must be linked as its own program, not together with
// bench/main.cpp.
BENCHMARK_MAIN();
