// Draws what the desktop host shows above everything on the UI canvas: the
// simulated interstitial (closable) and rewarded video (a 5 s countdown, closable
// early), the banner strip, labelled boxes where native ads sit, the channel's exit
// dialog and the SDK's debug dialog. While a full-screen ad or a dialog is up, a
// backdrop takes every tap, so the game beneath gets none. Each frame it follows
// the activity's state and steps its timers; it runs in real time, so a paused
// game (time scale 0) does not stop a video.
#pragma once
#include <map>
#include <memory>
#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/FieldVisitor.h"
#include "engine/scene/Ref.h"

namespace eng {
class SceneObject;
class Text;
}  // namespace eng

namespace host {

class HostScreen;

class HostOverlay : public eng::Behaviour {
    ENG_COMPONENT(HostOverlay, "HostOverlay")
public:
    template <class V>
    void fields(V&) {}

    /// Builds the overlay's tree under this object, all of it hidden.
    void build(std::weak_ptr<HostScreen> screen);
    void update() override;

private:
    void sync();
    void syncNatives(HostScreen& a);
    static void setText(eng::Text* t, const std::string& s);

    std::weak_ptr<HostScreen> activity_;
    eng::Ref<eng::SceneObject> blocker_, ad_, banner_, exitDialog_, debugDialog_, nativeLayer_;
    eng::Ref<eng::Text> adTitle_, adBody_, adCountdown_, adHint_, debugText_;
    std::map<std::string, eng::Ref<eng::SceneObject>> natives_;
};

}  // namespace host
