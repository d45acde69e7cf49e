// Prepares the mobile-ads client: before its first frame it initialises the client
// with the application's ad id; RequestInterstitial makes an interstitial object for
// the interstitial unit. Both ids are settings of the scene (empty by default), never
// part of the program. The desktop has no such client; MobileAdsClient stands in and
// only remembers what it was given.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/FieldVisitor.h"

/// The client's interstitial ad object: made for a unit, neither loaded nor shown.
struct InterstitialAd {
    std::string adUnitId;
};

/// Stand-in for the mobile-ads client of a phone build.
struct MobileAdsClient {
    static inline bool initialised = false;
    static inline std::string appId;
    static void Initialize(const std::string& id) {
        initialised = true;
        appId = id;
    }
};

class Admob : public eng::Behaviour {
    ENG_COMPONENT(Admob, "Admob")
public:
    /// The application's ad id.
    std::string appId;
    /// The interstitial ad-unit id.
    std::string interstitialUnitId;
    /// Nothing reads it.
    int32_t ADS = 0;
    std::shared_ptr<InterstitialAd> interstitial;

    template <class V>
    void fields(V& v) {
        v("appId", appId);
        v("interstitialUnitId", interstitialUnitId);
        v("ADS", ADS);
    }

    void start() override { MobileAdsClient::Initialize(appId); }
    void RequestInterstitial() { interstitial = std::make_shared<InterstitialAd>(InterstitialAd{interstitialUnitId}); }
};
