// The hint toast: a short message that pops up in the middle of the screen, grows
// from half size over a second, then shrinks away in half a second and hides. It
// runs in unscaled time, so it plays while the game is paused (a system panel). The
// ad facade shows "广告准备中" with it when a rewarded video is not ready.
//
//   HintPanel::Instance()->Show("广告准备中");
//
// The toast builds itself on the first message: a canvas "Cansas" above everything
// (sorting order 20000), a framed box "Image" that fits its text, and the text. A
// message of 18 or more UTF-16 units gets a fixed box width of 500 so that it wraps.
#pragma once
#include <string>

#include "engine/scene/Ref.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Text.h"
#include "publisher/MonoSingleton.h"

class HintPanel : public MonoSingleton<HintPanel> {
    ENG_COMPONENT(HintPanel, "HintPanel")
public:
    eng::Ref<eng::SceneObject> ImagePlimsel;
    eng::Ref<eng::Text> text;
    eng::Ref<eng::ContentSizeFitter> ImageTer;
    eng::Ref<eng::ContentSizeFitter> TextTer;

    template <class V>
    void fields(V& v) {
        v.state("ImagePlimsel", ImagePlimsel);
        v.state("text", text);
        v.state("ImageTer", ImageTer);
        v.state("TextTer", TextTer);
    }

    /// Shows `s`, restarting the animation when a message is already up.
    void Show(const std::string& s);

private:
    void build();
};
