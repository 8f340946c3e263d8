#pragma once
// The local advertising SDK ("house ads"): a banner view and an interstitial that promote the
// game's own modes. Loads complete after a short delay measured on the realtime clock that
// AdSdk::update receives once a frame; loaded and closed events are raised from update().

#include <functional>
#include <memory>
#include <string>

namespace mv {

struct AdRequest {
    // Built by an empty builder: no options.
};

enum class AdPosition { Top, Bottom };

class AdSdk;

class BannerView {
  public:
    BannerView(AdSdk& sdk, std::string unitId, int width, int height, AdPosition position);
    ~BannerView();
    std::function<void()> onAdLoaded; // raised every time the banner receives an ad
    void loadAd(const AdRequest& request);
    void show(); // harmless when repeated or before anything has loaded
    void hide();
    void destroy();
    bool visible() const; // shown and loaded and not destroyed
    bool loaded() const;
    const std::string& unitId() const { return unitId_; }
    int width() const { return width_; }
    int height() const { return height_; }
    AdPosition position() const { return position_; }
    const std::string& creative() const { return creative_; } // the text it promotes

  private:
    friend class AdSdk;
    AdSdk& sdk_;
    std::string unitId_;
    int width_, height_;
    AdPosition position_;
    bool shown_ = false, loaded_ = false, destroyed_ = false;
    double loadDue_ = -1.0;
    std::string creative_;
};

class InterstitialAd {
  public:
    InterstitialAd(AdSdk& sdk, std::string unitId);
    ~InterstitialAd();
    // Raised once when the player closes a shown ad, from the next AdSdk::update().
    std::function<void()> onAdClosed;
    void loadAd(const AdRequest& request); // also accepted after destroy()
    bool isLoaded() const;
    void show();    // only when loaded; otherwise nothing. A shown ad is used up.
    void destroy(); // also ends a showing ad, without a closed event
    bool showing() const;
    void close(); // the player closes it (the close button, or a test)
    // The close button shows, and works, once the ad has been up this long (realtime seconds).
    static constexpr double kCloseDelay = 0.7;
    double shownFor() const; // realtime seconds since show(); 0 when not showing
    bool closable() const { return showing_ && shownFor() >= kCloseDelay - 1e-9; }
    const std::string& creative() const { return creative_; }

  private:
    friend class AdSdk;
    AdSdk& sdk_;
    std::string unitId_;
    bool loaded_ = false, showing_ = false, destroyed_ = false;
    bool closePending_ = false; // closed by the player; onAdClosed is raised at the next update
    double loadDue_ = -1.0;
    double shownAt_ = 0.0;
    std::string creative_;
};

// A banner or interstitial made while another is alive becomes the live one; update() serves
// only the live ones. A disabled SDK never loads anything, so nothing ever shows. The SDK must
// outlive every ad made on it.
class AdSdk {
  public:
    explicit AdSdk(bool enabled = true, double loadDelay = 0.8);
    // Raises due loaded events. `realtime` in seconds, increasing.
    void update(double realtime);
    bool enabled() const { return enabled_; }
    double now() const { return now_; }
    double loadDelay() const { return loadDelay_; }
    // The banner and interstitial currently alive (the game has one of each); null when none.
    BannerView* banner() const { return banner_; }
    InterstitialAd* interstitial() const { return interstitial_; }
    int bannerLoads() const { return bannerLoads_; }
    int interstitialLoads() const { return interstitialLoads_; }
    int interstitialShows() const { return interstitialShows_; }

  private:
    friend class BannerView;
    friend class InterstitialAd;
    bool enabled_;
    double loadDelay_;
    double now_ = 0.0;
    BannerView* banner_ = nullptr;
    InterstitialAd* interstitial_ = nullptr;
    int bannerLoads_ = 0, interstitialLoads_ = 0, interstitialShows_ = 0, creativeIndex_ = 0;
    std::string nextCreative();
};

} // namespace mv
