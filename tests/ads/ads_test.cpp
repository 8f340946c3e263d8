// The advertising controller in a whole game: one live controller whatever the menu reloads,
// a banner that only shows when asked for, and an interstitial that comes back after a close.

#include "ads/AdsCotroller.h"
#include "app/Session.h"
#include "engine/render_frame.h"
#include "support/SessionDriver.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

constexpr double kLoad = 0.8; // the house SDK's load delay, seconds

struct Ads : ::testing::Test {
    app::Session s{[] {
        app::SessionDesc d;
        d.scene = 0; // the controller lives in the menu
        return d;
    }()};
    void SetUp() override { s.frame(); }
    int controllers() {
        int n = 0;
        s.world().forEachObject(
            [&](mv::GameObject& o) { n += o.getComponent<AdsCotroller>() != nullptr; });
        return n;
    }
    bool bannerShown() { return s.ads().banner() && s.ads().banner()->visible(); }
    // Taps the centre of `r` (two frames).
    void tapAt(mv::PixelRect r) {
        s.press(r.x + r.w * 0.5f, r.y + r.h * 0.5f);
        s.frame();
        s.release(r.x + r.w * 0.5f, r.y + r.h * 0.5f);
        s.frame();
    }
    bool interstitialShown() { return s.ads().interstitial() && s.ads().interstitial()->showing(); }
    // Waits for the close button, then taps it.
    void closeInterstitial() {
        drive::seconds(s, mv::InterstitialAd::kCloseDelay);
        mv::PixelRect r =
            mv::interstitialCloseRect(s.world().screenWidth(), s.world().screenHeight());
        s.press(r.x + r.w * 0.5f, r.y + r.h * 0.5f);
        s.frame();
        s.release(r.x + r.w * 0.5f, r.y + r.h * 0.5f);
        s.frame();
    }
};

TEST_F(Ads, OneControllerLivesAcrossEveryReloadOfTheMenu) {
    AdsCotroller* first = AdsCotroller::live();
    ASSERT_NE(first, nullptr);
    mv::BannerView* banner = s.ads().banner();
    mv::InterstitialAd* full = s.ads().interstitial();
    ASSERT_NE(banner, nullptr);
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(banner->width(), 320);
    EXPECT_EQ(banner->height(), 50);
    EXPECT_EQ(banner->position(), mv::AdPosition::Top);
    EXPECT_EQ(banner->unitId(), mv::Config{}.bannerUnitId);
    drive::seconds(s, 1.0);
    ASSERT_TRUE(full->isLoaded());

    // Back to the menu three ways: a direct reload, and twice through a game and Home.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        if (round == 0) {
            s.world().loadScene(0);
            s.frame();
        } else {
            ASSERT_TRUE(drive::enterMode(s, "classicMoving"));
            ASSERT_EQ(s.world().activeScene(), 1);
            ASSERT_TRUE(drive::tap(s, "pauseButton"));
            ASSERT_TRUE(drive::tap(s, "Home"));
            ASSERT_EQ(s.world().activeScene(), 0);
        }
        s.frame(); // the copy's first frame, and the end of it
        EXPECT_EQ(controllers(), 1) << "the copy is gone";
        EXPECT_EQ(AdsCotroller::live(), first);
        drive::seconds(s, 2.0 * kLoad);
        EXPECT_EQ(s.ads().banner(), banner) << "no new banner was made";
        EXPECT_EQ(s.ads().interstitial(), full);
        EXPECT_EQ(s.ads().bannerLoads(), 1) << "nothing requested again";
        EXPECT_EQ(s.ads().interstitialLoads(), 1);
        EXPECT_TRUE(full->isLoaded());
    }
}

TEST_F(Ads, TheBannerIsHiddenByItsLoadAndShowsOnlyWhenAskedAgain) {
    AdsCotroller::ShowAdsbanner(); // before anything has loaded
    drive::seconds(s, kLoad + 0.1);
    ASSERT_TRUE(s.ads().banner()->loaded());
    EXPECT_FALSE(bannerShown()) << "the loaded event hides it";
    drive::seconds(s, 5.0);
    EXPECT_FALSE(bannerShown());
    AdsCotroller::ShowAdsbanner();
    EXPECT_TRUE(bannerShown());
    drive::seconds(s, 5.0);
    EXPECT_TRUE(bannerShown()) << "shown until it is hidden";
    AdsCotroller::HideAds();
    EXPECT_FALSE(bannerShown());
    AdsCotroller::HideAds();
    AdsCotroller::ShowAdsbanner();
    AdsCotroller::ShowAdsbanner();
    EXPECT_TRUE(bannerShown()) << "repeats are harmless";
}

TEST_F(Ads, TheInterstitialClosesOnlyAfterItsDelayByCloseCallToActionEscapeOrEnter) {
    const int W = s.world().screenWidth(), H = s.world().screenHeight();
    struct Case {
        const char* how;
        std::function<void()> close;
    };
    const Case cases[] = {
        {"close button", [&] { tapAt(mv::interstitialCloseRect(W, H)); }},
        {"call to action", [&] { tapAt(mv::interstitialActionRect(W, H)); }},
        {"Escape",
         [&] {
             s.back();
             s.frame();
         }},
        {"Enter",
         [&] {
             s.enter();
             s.frame();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        drive::seconds(s, kLoad + 0.1); // loaded (again)
        AdsCotroller::ShowAds();
        ASSERT_TRUE(interstitialShown());
        c.close();
        EXPECT_TRUE(interstitialShown()) << "too early: the close button is not up yet";
        EXPECT_FALSE(s.ads().interstitial()->closable());
        drive::seconds(s, mv::InterstitialAd::kCloseDelay);
        EXPECT_TRUE(s.ads().interstitial()->closable());
        c.close();
        EXPECT_FALSE(interstitialShown());
        s.frame(); // the closed event, and the reload
    }
}

TEST_F(Ads, AfterAClosedInterstitialNothingShowsUntilTheReloadCompletes) {
    drive::seconds(s, kLoad + 0.1);
    AdsCotroller::ShowAds();
    ASSERT_TRUE(s.ads().interstitial()->showing());
    closeInterstitial();
    s.frame(); // the closed event arrives with the SDK's next update
    ASSERT_FALSE(s.ads().interstitial() && s.ads().interstitial()->showing());
    const double closedAt = s.world().realtime();

    // The player asks at every frame; the ad comes back one load delay after the close.
    double shownAt = -1.0;
    for (int i = 0; i < 120 && shownAt < 0.0; ++i) {
        AdsCotroller::ShowAds();
        if (s.ads().interstitial() && s.ads().interstitial()->showing())
            shownAt = s.world().realtime();
        s.frame();
    }
    ASSERT_GE(shownAt, 0.0) << "the kept request loads it again";
    EXPECT_NEAR(shownAt - closedAt, kLoad, 3.0 / drive::kFps);
    EXPECT_EQ(s.ads().interstitialShows(), 2);
    EXPECT_EQ(s.ads().interstitialLoads(), 2);
    EXPECT_EQ(s.ads().interstitial(), AdsCotroller::live()->fullScreen()) << "the same object";
}

TEST_F(Ads, PauseShowsTheBannerAndResumeHidesIt) {
    drive::seconds(s, kLoad + 0.1);
    AdsCotroller::ShowAdsbanner(); // as the menu shows it
    ASSERT_TRUE(bannerShown());
    ASSERT_TRUE(drive::enterMode(s, "classicMoving"));
    ASSERT_EQ(s.world().activeScene(), 1);
    EXPECT_FALSE(bannerShown()) << "hidden when play starts";
    ASSERT_TRUE(drive::tap(s, "pauseButton"));
    EXPECT_TRUE(bannerShown());
    ASSERT_TRUE(drive::tap(s, "Resume"));
    EXPECT_FALSE(bannerShown());
    s.back();
    s.frame();
    EXPECT_TRUE(bannerShown()) << "the back key pauses too";
    ASSERT_TRUE(drive::tap(s, "Retry"));
    s.frame();
    EXPECT_FALSE(bannerShown()) << "the new game hides it again";
}

TEST(AdsWithoutController, EveryOperationDoesNothing) {
    app::Session s([] {
        app::SessionDesc d;
        d.scene = 1; // started in play: the menu's controller was never made
        return d;
    }());
    s.frame();
    AdsCotroller::ShowAdsbanner();
    AdsCotroller::ShowAds();
    AdsCotroller::HideAds();
    AdsCotroller::DestroyAds();
    ASSERT_TRUE(drive::tap(s, "pauseButton"));
    EXPECT_EQ(s.ads().banner(), nullptr);
    EXPECT_EQ(s.ads().interstitial(), nullptr);
    EXPECT_EQ(AdsCotroller::live(), nullptr);
}

} // namespace
