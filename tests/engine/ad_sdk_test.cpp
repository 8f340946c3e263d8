/*
 * Runs banner and interstitial ads against an ad SDK whose clock is the time the tests pass to
 * update(), so a load delay elapses without waiting. A loadAd() call only starts a request; its
 * arrival, and the loaded and closed events, come out of a later update(), which is why the tests
 * check their counters on both sides of that call. Creating an ad makes it the one the SDK
 * reports, and destroying it clears that. The cases go from a single load to repeated cycles, odd
 * call orders, destruction inside a handler and a disabled SDK.
 */
#include "engine/ad_sdk.h"

#include <gtest/gtest.h>
#include <set>

namespace {

constexpr double kDelay = 0.8;

// One mode name anywhere in the text is enough, and the match is case sensitive.
bool promotesAMode(const std::string& text) {
    for (const char* mode : {"Classic", "Arcade", "Relax"})
        if (text.find(mode) != std::string::npos) return true;
    return false;
}

TEST(BannerView, LoadsAfterTheDelayAndRaisesLoadedFromUpdate) {
    mv::AdSdk sdk(true, kDelay);
    // Moves the clock off zero first, so the delay has to count from the time of the request: due
    // at 10.8, still pending at 10.79.
    sdk.update(10.0);
    mv::BannerView banner(sdk, "house-banner", 320, 50, mv::AdPosition::Top);
    int loadedEvents = 0;
    banner.onAdLoaded = [&] { ++loadedEvents; };

    banner.loadAd({});
    EXPECT_EQ(loadedEvents, 0);
    EXPECT_FALSE(banner.loaded());
    sdk.update(10.0 + kDelay - 0.01);
    EXPECT_EQ(loadedEvents, 0);
    EXPECT_FALSE(banner.loaded());
    // Exactly the due time must already count as arrived.
    sdk.update(10.0 + kDelay);
    EXPECT_EQ(loadedEvents, 1);
    EXPECT_TRUE(banner.loaded());
    EXPECT_TRUE(promotesAMode(banner.creative())) << banner.creative();
    EXPECT_EQ(sdk.bannerLoads(), 1);
    sdk.update(20.0);
    EXPECT_EQ(loadedEvents, 1) << "one load, one event";

    // A loaded banner stays unseen until show() is called.
    EXPECT_FALSE(banner.visible());
    banner.show();
    EXPECT_TRUE(banner.visible());
    EXPECT_EQ(banner.width(), 320);
    EXPECT_EQ(banner.position(), mv::AdPosition::Top);
}

TEST(BannerView, EachLoadRaisesAnEventAndTheCreativesCycle) {
    mv::AdSdk sdk(true, kDelay);
    mv::BannerView banner(sdk, "house-banner", 320, 50, mv::AdPosition::Top);
    int loadedEvents = 0;
    banner.onAdLoaded = [&] { ++loadedEvents; };
    std::vector<std::string> creatives;
    double t = 0.0;
    // Each pass asks twice but advances one delay, so eight passes give eight loads and eight
    // events, not sixteen.
    for (int i = 0; i < 8; ++i) {
        banner.loadAd({});
        banner.loadAd({}); // a second request while one is under way adds nothing
        t += kDelay;
        sdk.update(t);
        creatives.push_back(banner.creative());
    }
    EXPECT_EQ(loadedEvents, 8);
    EXPECT_EQ(sdk.bannerLoads(), 8);
    std::set<std::string> distinct(creatives.begin(), creatives.end());
    // Asks only for some variety and a change between the first two, so the number of creatives
    // can vary without breaking this.
    EXPECT_GE(distinct.size(), 2u);
    EXPECT_NE(creatives[0], creatives[1]);
    for (const auto& c : creatives)
        EXPECT_TRUE(promotesAMode(c)) << c;
}

TEST(BannerView, ShowHideAndDestroyAreHarmlessInAnyOrder) {
    mv::AdSdk sdk(true, kDelay);
    {
        mv::BannerView banner(sdk, "house-banner", 320, 50, mv::AdPosition::Top);
        EXPECT_EQ(sdk.banner(), &banner);
        banner.hide();
        banner.show();
        banner.show();
        // Visibility needs both a show() and a finished load, in whichever order they come.
        EXPECT_FALSE(banner.visible()) << "shown but nothing loaded yet";
        banner.loadAd({});
        sdk.update(kDelay);
        EXPECT_TRUE(banner.visible()) << "the earlier show takes effect on arrival";
        banner.hide();
        banner.hide();
        EXPECT_FALSE(banner.visible());
        EXPECT_TRUE(banner.loaded());
        banner.show();
        banner.destroy();
        banner.destroy();
        EXPECT_EQ(sdk.banner(), nullptr);
        // After destroy() the object ignores further calls: the load count below stays at the 1
        // reached before it.
        banner.show();
        banner.loadAd({});
        sdk.update(10.0);
        EXPECT_FALSE(banner.visible());
        EXPECT_FALSE(banner.loaded());
        EXPECT_EQ(sdk.bannerLoads(), 1);
    }
    mv::BannerView banner(sdk, "house-banner", 320, 50, mv::AdPosition::Top);
    {
        // The newer banner takes over as the reported one; when it goes, the SDK reports none
        // rather than going back to the older banner, which still exists.
        mv::BannerView briefly(sdk, "other", 320, 50, mv::AdPosition::Bottom);
        EXPECT_EQ(sdk.banner(), &briefly);
    }
    EXPECT_EQ(sdk.banner(), nullptr) << "the live one went away";
}

TEST(BannerView, LoadedHandlerMayDestroyTheBanner) {
    mv::AdSdk sdk(true, kDelay);
    auto banner =
        std::make_unique<mv::BannerView>(sdk, "house-banner", 320, 50, mv::AdPosition::Top);
    // The handler deletes the banner that is raising the event, so the SDK must not touch the
    // banner once the handler returns. The second update would reveal a stale pointer kept past
    // the first.
    banner->onAdLoaded = [&] { banner.reset(); };
    banner->loadAd({});
    sdk.update(kDelay);
    EXPECT_EQ(banner, nullptr);
    EXPECT_EQ(sdk.banner(), nullptr);
    sdk.update(2 * kDelay);
}

// The game's cycle: load early, show at a break, and on close destroy and load the same object
// again for the next break.
TEST(InterstitialAd, ShowCloseReloadCycleThroughTheSameObject) {
    mv::AdSdk sdk(true, kDelay);
    mv::InterstitialAd ad(sdk, "house-interstitial");
    int closedEvents = 0;
    // Runs inside update(), so destroy() and loadAd() must work on the ad whose closing is being
    // reported. The new request starts at the current time and is due one delay later, which is
    // the step the loop below takes.
    ad.onAdClosed = [&] {
        ++closedEvents;
        ad.destroy();
        ad.loadAd({});
    };
    ad.show();
    EXPECT_FALSE(ad.showing()) << "nothing loaded yet";

    ad.loadAd({});
    double t = 0.0;
    for (int cycle = 1; cycle <= 3; ++cycle) {
        EXPECT_FALSE(ad.isLoaded());
        t += kDelay;
        sdk.update(t);
        ASSERT_TRUE(ad.isLoaded()) << "cycle " << cycle;
        EXPECT_EQ(sdk.interstitial(), &ad);
        EXPECT_TRUE(promotesAMode(ad.creative())) << ad.creative();

        ad.show();
        // A repeated show() is not counted again, so the number of shows equals the cycle number.
        ad.show();
        EXPECT_TRUE(ad.showing());
        EXPECT_FALSE(ad.isLoaded()) << "a shown ad is used up";
        EXPECT_EQ(sdk.interstitialShows(), cycle);

        ad.close();
        ad.close();
        EXPECT_FALSE(ad.showing());
        EXPECT_EQ(closedEvents, cycle - 1) << "closed is raised from update";
        // The second update at the same time proves the event is raised once, although close() was
        // called twice. With no time passing, the reload is still pending when the next cycle
        // begins.
        sdk.update(t);
        sdk.update(t);
        EXPECT_EQ(closedEvents, cycle);
    }
    // Loads are counted on arrival: the fourth request, made by the last close, is still under
    // way.
    EXPECT_EQ(sdk.interstitialLoads(), 3);
}

TEST(InterstitialAd, DestroyWhileShowingEndsItWithoutAClosedEvent) {
    mv::AdSdk sdk(true, kDelay);
    mv::InterstitialAd ad(sdk, "house-interstitial");
    int closedEvents = 0;
    ad.onAdClosed = [&] { ++closedEvents; };
    ad.loadAd({});
    sdk.update(kDelay);
    ad.show();
    ad.destroy();
    EXPECT_FALSE(ad.showing());
    EXPECT_FALSE(ad.isLoaded());
    EXPECT_EQ(sdk.interstitial(), nullptr);
    // Nothing is showing any more, so this close() must not queue an event for the update that
    // follows.
    ad.close();
    sdk.update(2 * kDelay);
    EXPECT_EQ(closedEvents, 0);
    ad.show();
    EXPECT_FALSE(ad.showing());
}

TEST(AdSdk, DisabledNeverLoadsOrShows) {
    mv::AdSdk sdk(false, kDelay);
    mv::BannerView banner(sdk, "house-banner", 320, 50, mv::AdPosition::Top);
    mv::InterstitialAd ad(sdk, "house-interstitial");
    int events = 0;
    banner.onAdLoaded = [&] { ++events; };
    ad.onAdClosed = [&] { ++events; };
    banner.loadAd({});
    banner.show();
    ad.loadAd({});
    // Runs far past the delay of 0.8, so a load that was merely late would have arrived by now.
    for (double t = 0.0; t < 60.0; t += 0.5)
        sdk.update(t);
    ad.show();
    ad.close();
    sdk.update(61.0);

    EXPECT_FALSE(sdk.enabled());
    EXPECT_EQ(events, 0);
    EXPECT_FALSE(banner.loaded());
    EXPECT_FALSE(banner.visible());
    EXPECT_FALSE(ad.isLoaded());
    EXPECT_FALSE(ad.showing());
    EXPECT_EQ(sdk.bannerLoads() + sdk.interstitialLoads() + sdk.interstitialShows(), 0);
}

} // namespace
