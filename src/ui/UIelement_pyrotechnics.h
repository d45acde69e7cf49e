// One entry of the catalogue: a firework's icon and display name. A tap places the
// firework and switches to the game screen. An ad-locked entry shows its lock button
// (BtnAds, laid over the whole entry) until the player has watched the rewarded video
// "skin_mfzs" for it; the unlock is stored under "FIREWORKADS" + the icon's name. On
// a first run ("WORKALPHA" 0) the entry whose icon is "1" gets the "Finger" pointer
// and the highlight guide dims everything else.
//
// The game screen controller clones the entry template, sets Ads and the number, then
// calls SetSprite once.
#pragma once
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/FieldVisitor.h"
#include "engine/scene/Ref.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

class UIelement_pyrotechnics : public eng::Behaviour {
    ENG_COMPONENT(UIelement_pyrotechnics, "UIelement_pyrotechnics")
public:
    eng::Ref<eng::Button> btn_select;
    eng::Ref<eng::Image> _img_icon;
    eng::Ref<eng::Image> _img_selected;
    eng::Ref<eng::Text> _name;
    std::vector<std::string> ItemName;
    eng::Ref<eng::Button> BtnAds;
    bool Ads = false;
    eng::Ref<eng::SceneObject> game;

    template <class V>
    void fields(V& v) {
        v.state("btn_select", btn_select);
        v("_img_icon", _img_icon);
        v("_img_selected", _img_selected);
        v("_name", _name);
        v("ItemName", ItemName);
        v("BtnAds", BtnAds);
        v("Ads", Ads);
        v.state("Id", id_);
        v.state("game", game);
    }

    /// Catalogue number of the firework.
    int Id() const { return id_; }
    void SetId(int id) { id_ = id; }
    /// The icon image: the one set in the scene, else the image on the entry itself.
    eng::Image* Image_icon();
    eng::Image* Image_selected() const { return _img_selected.get(); }

    /// Gives the entry its icon, name, lock and (on a first run, icon "1") the finger guide.
    void SetSprite(const std::string& sprite);
    /// Shows or hides the selection mark; selecting also picks the firework again.
    void Select(bool select);
    /// The entry's tap: place the firework, go to the game, end the first-run guide.
    void OnClick();

    void start() override;

    UIelement_pyrotechnics() = default;
    UIelement_pyrotechnics(const UIelement_pyrotechnics& o)
        : Behaviour(o), _img_icon(o._img_icon), _img_selected(o._img_selected), _name(o._name), ItemName(o.ItemName),
          BtnAds(o.BtnAds), Ads(o.Ads), id_(o.id_) {}

private:
    void OnAdsClick();
    std::string iconName();
    int id_ = 0;
};
