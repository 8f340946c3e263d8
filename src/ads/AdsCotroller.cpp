/*
 * Keeps one controller's banner and interstitial ready and lets static calls reach them through
 * the shared instance. The first controller to start claims that instance and requests both ads;
 * until then the static calls do nothing. Ad callbacks then hide the loaded banner or reload a
 * closed interstitial.
 */
#include "ads/AdsCotroller.h"

#include "engine/world.h"
#include "state/statics.h"

namespace {
const StaticsReset kReset(&AdsCotroller::resetStatics);
} // namespace

// The unit ids are filled in here, so a value assigned before onStart replaces them in time for
// the requests.
AdsCotroller::AdsCotroller() {
    mv::World& w = mv::World::current();
    AndroidBannerID = w.services().bannerUnitId;
    AndroidInterstitialID = w.services().interstitialUnitId;
}

void AdsCotroller::ShowAdsbanner() {
    if (instance) instance->ShowBanner();
}

void AdsCotroller::ShowAds() {
    if (instance) instance->ShowFullAds();
}

void AdsCotroller::HideAds() {
    if (instance) instance->HideBanner();
}

void AdsCotroller::DestroyAds() {
    if (instance) instance->Destroy();
}

void AdsCotroller::onCreate() {
    if (instance) {
        // The scene holding the controller was loaded again: the first one stays.
        duplicate_ = true;
        world().destroy(&gameObject());
    }
}

void AdsCotroller::onStart() {
    // A duplicate must neither take over instance nor request ads of its own.
    if (duplicate_) return;
    world().dontDestroyOnLoad(&gameObject());
    instance = this;
    RequestBanner();
    RequestInterstitial();
}

void AdsCotroller::RequestBanner() {
    mv::AdSdk* sdk = world().services().ads;
    // Without an SDK bannerView stays null, and showing or hiding it does nothing.
    if (!sdk) return;
    bannerView =
        std::make_unique<mv::BannerView>(*sdk, AndroidBannerID, 320, 50, mv::AdPosition::Top);
    // Set before loadAd so that even an immediate load finds its handler.
    bannerView->onAdLoaded = [this] { HandleEventHandler(); };
    bannerView->loadAd(mv::AdRequest{});
}

void AdsCotroller::RequestInterstitial() {
    mv::AdSdk* sdk = world().services().ads;
    if (!sdk) return;
    interstitial = std::make_unique<mv::InterstitialAd>(*sdk, AndroidInterstitialID);
    interstitial->onAdClosed = [this] { HandleEventHandler1(); };
    request = mv::AdRequest{};
    interstitial->loadAd(request);
}

void AdsCotroller::HandleEventHandler() {
    HideBanner();
}

void AdsCotroller::HandleEventHandler1() {
    if (!interstitial) return;
    interstitial->destroy();
    // Reuses the stored request so that a later ShowFullAds can have a new ad.
    interstitial->loadAd(request);
}

void AdsCotroller::ShowBanner() {
    if (bannerView) bannerView->show();
}

void AdsCotroller::ShowFullAds() {
    // A call made before the ad has loaded is dropped, not queued.
    if (interstitial && interstitial->isLoaded()) interstitial->show();
}

void AdsCotroller::HideBanner() {
    if (bannerView) bannerView->hide();
}

void AdsCotroller::Destroy() {
    if (bannerView) bannerView->destroy();
    if (interstitial) interstitial->destroy();
}

// Clears the reference so that the next controller created isn't taken for a duplicate.
void AdsCotroller::resetStatics() {
    instance.reset();
}
