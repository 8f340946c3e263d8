#pragma once
// The advertising controller: one live instance, on an object that survives scene loads. It
// loads a banner and an interstitial when it first runs and offers static operations through
// which the game shows and hides them. It decides nothing about when an ad is shown.

#include "engine/ad_sdk.h"
#include "engine/object.h"

#include <memory>
#include <string>

class AdsCotroller final : public mv::Component {
  public:
    std::string AndroidBannerID;       // configured banner unit unless the scene overrides it
    std::string AndroidInterstitialID; // configured interstitial unit

    static void ShowAdsbanner();
    static void ShowAds();
    static void HideAds();
    static void DestroyAds();

    AdsCotroller();
    void onCreate() override;
    void onStart() override;

    void RequestBanner();
    void RequestInterstitial();
    void HandleEventHandler();  // the banner received an ad
    void HandleEventHandler1(); // the player closed the interstitial
    void ShowBanner();
    void ShowFullAds();
    void HideBanner();
    void Destroy();

    // The live controller (tests).
    static AdsCotroller* live() { return instance.get(); }
    mv::BannerView* banner() const { return bannerView.get(); }
    mv::InterstitialAd* fullScreen() const { return interstitial.get(); }

    static void resetStatics();

  private:
    static inline mv::Ref<AdsCotroller> instance;
    std::unique_ptr<mv::BannerView> bannerView;
    std::unique_ptr<mv::InterstitialAd> interstitial;
    mv::AdRequest request;
    bool duplicate_ = false;
};
