// The toolkit's start-up: `Text` (on a scene object) calls KfTool::StartKfTool
// before its first frame, which clones the "UIManager" template once and keeps it
// across scene loads.
#pragma once
#include "engine/scene/Component.h"
#include "engine/scene/FieldVisitor.h"

namespace KFTOOL {

class KfTool {
public:
    /// Clones the "UIManager" template unless a manager is in the scene already.
    static void StartKfTool();
};

class Text : public eng::Behaviour {
    ENG_COMPONENT(Text, "KFTOOL.Text")
public:
    template <class V>
    void fields(V&) {}
    void start() override { KfTool::StartKfTool(); }
};

}  // namespace KFTOOL
