// Stage statistics: StageEnter marks the start of a stage (a firework picked),
// StageFinish reports "level_finish" with the level ("0") and the seconds spent,
// rounded half to even and held to 1..300. Bound to scene events; `inst()` makes
// a TJ object on first use.
#pragma once
#include <cstdint>

#include "engine/scene/Component.h"
#include "engine/scene/FieldVisitor.h"
#include "engine/scene/Ref.h"

class TJ : public eng::Behaviour {
    ENG_COMPONENT(TJ, "TJ")
public:
    /// Set in the scene; nothing reads it.
    bool FinishSkin = false;

    template <class V>
    void fields(V& v) {
        v("FinishSkin", FinishSkin);
    }

    /// The held instance, or a new TJ object when none is held.
    static TJ* inst();

    void StageEnter();
    void StageFinish();
    int32_t getStageLevel() const { return 0; }
    /// Seconds since StageEnter (since start-up without one), half to even, 1..300.
    int32_t getStageTime() const;

    /// Nearest integer, halves to the even neighbour (2.5 gives 2, 3.5 gives 4).
    static double roundHalfEven(double v);

    void awake() override;

private:
    static inline eng::Ref<TJ> _inst;
    double timeStageEnter = 0;  // real seconds since start-up
};
