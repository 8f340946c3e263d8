// The house-ad SDK: no network, no third party. A load is a timer on the realtime clock that
// AdSdk::update receives; when it runs out the ad "arrives" with the next text promoting one of
// the game's own modes.

#include "engine/ad_sdk.h"

#include <algorithm>
#include <array>
#include <utility>

namespace mv {

namespace {

constexpr std::array<const char*, 4> kCreatives = {
    "Try Relax mode: 120 calm seconds",
    "Arcade: beat the clock!",
    "Classic: how long can you last?",
    "Beat your best score in Arcade",
};

// Callbacks are copied before they run: a handler may destroy the very object that holds it.
void raise(const std::function<void()>& handler) {
    if (!handler) return;
    std::function<void()> copy = handler;
    copy();
}

} // namespace

AdSdk::AdSdk(bool enabled, double loadDelay) : enabled_(enabled), loadDelay_(loadDelay) {}

// Each step re-reads the live pointers: a handler may destroy or replace either ad.
void AdSdk::update(double realtime) {
    now_ = std::max(now_, realtime);

    if (BannerView* b = banner_; b && b->loadDue_ >= 0.0 && now_ >= b->loadDue_) {
        b->loadDue_ = -1.0;
        b->loaded_ = true;
        b->creative_ = nextCreative();
        ++bannerLoads_;
        raise(b->onAdLoaded);
    }
    if (InterstitialAd* i = interstitial_; i && i->closePending_) {
        i->closePending_ = false;
        raise(i->onAdClosed);
    }
    if (InterstitialAd* i = interstitial_; i && i->loadDue_ >= 0.0 && now_ >= i->loadDue_) {
        i->loadDue_ = -1.0;
        i->loaded_ = true;
        i->creative_ = nextCreative();
        ++interstitialLoads_;
    }
}

std::string AdSdk::nextCreative() {
    std::string text = kCreatives[static_cast<std::size_t>(creativeIndex_)];
    creativeIndex_ = (creativeIndex_ + 1) % static_cast<int>(kCreatives.size());
    return text;
}

BannerView::BannerView(AdSdk& sdk, std::string unitId, int width, int height, AdPosition position)
    : sdk_(sdk), unitId_(std::move(unitId)), width_(width), height_(height), position_(position) {
    sdk_.banner_ = this;
}

BannerView::~BannerView() {
    if (sdk_.banner_ == this) sdk_.banner_ = nullptr;
}

// A load already under way is not restarted: the ad arrives when the first request is due.
void BannerView::loadAd(const AdRequest&) {
    if (destroyed_ || !sdk_.enabled_) return;
    if (loadDue_ < 0.0) loadDue_ = sdk_.now_ + sdk_.loadDelay_;
}

// Shown before anything has loaded, the banner appears as soon as an ad arrives.
void BannerView::show() {
    if (!destroyed_ && sdk_.enabled_) shown_ = true;
}

void BannerView::hide() {
    shown_ = false;
}

void BannerView::destroy() {
    destroyed_ = true;
    shown_ = loaded_ = false;
    loadDue_ = -1.0;
    if (sdk_.banner_ == this) sdk_.banner_ = nullptr;
}

bool BannerView::visible() const {
    return shown_ && loaded_ && !destroyed_;
}

bool BannerView::loaded() const {
    return loaded_ && !destroyed_;
}

InterstitialAd::InterstitialAd(AdSdk& sdk, std::string unitId)
    : sdk_(sdk), unitId_(std::move(unitId)) {
    sdk_.interstitial_ = this;
}

InterstitialAd::~InterstitialAd() {
    if (sdk_.interstitial_ == this) sdk_.interstitial_ = nullptr;
}

// The game destroys the ad when it is closed and loads the same object again for the next
// break, so a destroyed interstitial comes back to life (and becomes the live one) here.
void InterstitialAd::loadAd(const AdRequest&) {
    if (!sdk_.enabled_) return;
    if (destroyed_) {
        destroyed_ = false;
        sdk_.interstitial_ = this;
    }
    if (!loaded_ && loadDue_ < 0.0) loadDue_ = sdk_.now_ + sdk_.loadDelay_;
}

bool InterstitialAd::isLoaded() const {
    return loaded_ && !destroyed_;
}

void InterstitialAd::show() {
    if (!isLoaded() || showing_) return;
    showing_ = true;
    loaded_ = false;
    shownAt_ = sdk_.now_;
    ++sdk_.interstitialShows_;
}

double InterstitialAd::shownFor() const {
    return showing_ ? sdk_.now_ - shownAt_ : 0.0;
}

void InterstitialAd::destroy() {
    destroyed_ = true;
    loaded_ = showing_ = closePending_ = false;
    loadDue_ = -1.0;
    if (sdk_.interstitial_ == this) sdk_.interstitial_ = nullptr;
}

bool InterstitialAd::showing() const {
    return showing_;
}

void InterstitialAd::close() {
    if (!showing_) return;
    showing_ = false;
    closePending_ = true;
}

} // namespace mv
