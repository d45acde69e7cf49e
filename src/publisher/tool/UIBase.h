// The base of the toolkit's system panels. Showing a panel pauses the game (time
// scale 0), makes it opaque and takes the pointer, and opens the native ad
// "load_msg" beside it; hiding undoes all that and sets the time scale back to 1,
// whatever it was before. The panel's canvas group is looked up when first needed.
#pragma once
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace eng {
class CanvasGroup;
}

namespace KFTOOL {

class UIBase : public eng::Behaviour {
public:
    virtual void Show();
    virtual void Hide();

protected:
    eng::CanvasGroup* group();
    eng::Ref<eng::CanvasGroup> canvasGroup;
};

}  // namespace KFTOOL
