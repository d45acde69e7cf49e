// The toolkit's exit confirmation panel: quit, continue or close. Continue and
// close hide it and let the back key open it again.
#pragma once
#include "engine/scene/FieldVisitor.h"
#include "engine/scene/Ref.h"
#include "engine/ui/Button.h"
#include "publisher/tool/UIBase.h"

namespace KFTOOL {

class ExitPanel : public UIBase {
    ENG_COMPONENT(ExitPanel, "KFTOOL.ExitPanel")
public:
    eng::Ref<eng::Button> ButExit;
    eng::Ref<eng::Button> ButContinue;
    eng::Ref<eng::Button> ButClose;

    template <class V>
    void fields(V& v) {
        v("ButExit", ButExit);
        v("ButContinue", ButContinue);
        v("ButClose", ButClose);
    }

    void Show() override { UIBase::Show(); }
    void Hide() override { UIBase::Hide(); }
    void start() override;
};

}  // namespace KFTOOL
