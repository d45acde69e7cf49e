/*
 * Times a stage and reports it through the statistics manager. inst and awake share one held
 * instance, which is dropped when the world changes or the singletons are reset. StageEnter must
 * come before StageFinish for the time to cover just that stage; the mark is not cleared
 * afterwards.
 */
#include "publisher/tool/TJ.h"

#include <algorithm>
#include <cmath>

#include "engine/runtime/Log.h"
#include "engine/scene/World.h"
#include "publisher/sdk/Extend/SingletonSupport.h"
#include "publisher/sdk/ServiceManagers.h"

namespace {
uint64_t tjWorld = 0;  // the world _inst belongs to

// `_inst` is private, so TJ's members pass it in. The static pointer lets the captureless reset
// function reach it, and the flag keeps the reset from being added twice.
void forgetOnReset(eng::Ref<TJ>& r) {
    static bool registered = false;
    if (registered) return;
    registered = true;
    static eng::Ref<TJ>* held = &r;
    Kf::Extend::addSingletonReset([] { *held = nullptr; });
}
}  // namespace

TJ* TJ::inst() {
    forgetOnReset(_inst);
    if (Kf::Extend::newWorld(tjWorld)) _inst = nullptr;
    if (!_inst) _inst = eng::world().createObject("TJ")->addComponent<TJ>();
    return _inst.get();
}

void TJ::awake() {
    forgetOnReset(_inst);
    if (Kf::Extend::newWorld(tjWorld)) _inst = nullptr;
    // A TJ placed in the scene becomes the held instance unless another is already held.
    if (!_inst) _inst = this;
}

void TJ::StageEnter() {
    timeStageEnter = eng::world().clock().realtimeSinceStartup;
}

double TJ::roundHalfEven(double v) {
    double f = std::floor(v);
    double d = v - f;
    if (d > 0.5) return f + 1;
    if (d < 0.5) return f;
    // For an exact half, an even floor stays and an odd one goes up: 3.5 has floor 3 and remainder
    // 1, giving 4.
    return std::fmod(f, 2) == 0 ? f : f + 1;
}

int32_t TJ::getStageTime() const {
    double t = roundHalfEven(eng::world().clock().realtimeSinceStartup - timeStageEnter);
    // The limits apply before the cast, so the value fits int32_t: 0.4 s rounds to 0 and gives 1,
    // and 412.7 s gives 300.
    return int32_t(std::max(1.0, std::min(300.0, t)));
}

void TJ::StageFinish() {
    eng::log("关卡结算上报：" + std::to_string(getStageLevel()));
    Kf::TjAttributes attributes{{"level_id", std::to_string(getStageLevel())},
                                {"time", std::to_string(getStageTime())}};
    if (Kf::TjManager* tj = Kf::TjManager::Instance()) tj->TJCustomEvent("level_finish", attributes);
}
