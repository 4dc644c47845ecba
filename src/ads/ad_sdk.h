// The two advert networks as the game's adapters reach them:
//   - the video network: placements, ready queries and a result callback for shows;
//   - the display network: banner views, interstitials and one shared rewarded-video object.
// The real SDKs cannot be installed here. VideoAdNetwork() and DisplayAdNetwork() hand out the
// sandbox stand-ins (ad_sandbox.h), which load test adverts after a short delay and
// show them on the UI. Everything runs on the main thread, driven by the engine's frame loop.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class Engine;

// --- video network ---

// How a shown video ended; the values are the network's own.
enum class ShowResult : int { kFailed = 0, kSkipped = 1, kFinished = 2 };

struct ShowOptions {
  // Receives the result once the video has ended, in a later frame; empty: nobody is told.
  std::function<void(ShowResult)> resultCallback;
};

class VideoAdSdk {
 public:
  virtual ~VideoAdSdk() = default;
  virtual void Initialize(const std::string& gameId, bool testMode) = 0;
  // False while the placement has nothing loaded, and always before Initialize.
  virtual bool IsReady(const std::string& placementId) = 0;
  virtual void Show(const std::string& placementId, const ShowOptions& options) = 0;
};

// --- display network ---

// Sizes in density-independent pixels; a width of 0 spans the screen, a height of 0 lets the
// network choose (the smart banner).
struct AdSize {
  int width = 0;
  int height = 0;
  friend bool operator==(const AdSize&, const AdSize&) = default;

  static constexpr AdSize Banner() { return {320, 50}; }
  static constexpr AdSize MediumRectangle() { return {300, 250}; }
  static constexpr AdSize SmartBanner() { return {0, 0}; }
};

enum class AdPosition { kTop, kBottom, kTopLeft, kTopRight, kBottomLeft, kBottomRight, kCenter };

// What an advert is asked for with; the game always sends it empty.
struct AdRequest {
  std::vector<std::string> keywords;
  std::vector<std::string> testDevices;
  std::map<std::string, std::string> extras;
};

struct AdEventArgs {};
struct AdFailedToLoadEventArgs {
  std::string Message;  // the network's reason
};

// Anything that raises display network events; handlers get it as the sender.
class DisplayAd {
 public:
  virtual ~DisplayAd() = default;
};

// A list of handlers; attaching the same handler twice makes it run twice.
template <class Args>
class AdEvent {
 public:
  using Handler = std::function<void(DisplayAd& sender, const Args& args)>;
  void Add(Handler handler) { handlers_.push_back(std::move(handler)); }
  void Raise(DisplayAd& sender, const Args& args) const {
    const auto handlers = handlers_;  // a handler may attach more
    for (const Handler& h : handlers) h(sender, args);
  }

 private:
  std::vector<Handler> handlers_;
};

class BannerView : public DisplayAd {
 public:
  // The banner shows itself once the advert has loaded.
  virtual void LoadAd(const AdRequest& request) = 0;
  virtual void Hide() = 0;
  AdEvent<AdEventArgs> OnAdLoaded;
  AdEvent<AdFailedToLoadEventArgs> OnAdFailedToLoad;
};

class InterstitialAd : public DisplayAd {
 public:
  virtual void LoadAd(const AdRequest& request) = 0;
  virtual void Show() = 0;
  AdEvent<AdEventArgs> OnAdLoaded;
  AdEvent<AdFailedToLoadEventArgs> OnAdFailedToLoad;
};

class RewardBasedVideoAd {
 public:
  virtual ~RewardBasedVideoAd() = default;
  virtual void LoadAd(const AdRequest& request, const std::string& adUnitId) = 0;
  virtual bool IsLoaded() const = 0;
  virtual void Show() = 0;
};

class DisplayAdSdk {
 public:
  virtual ~DisplayAdSdk() = default;
  virtual void Initialize(const std::string& appId) = 0;
  virtual std::shared_ptr<BannerView> CreateBannerView(const std::string& adUnitId, AdSize size,
                                                       AdPosition position) = 0;
  virtual std::shared_ptr<InterstitialAd> CreateInterstitial(const std::string& adUnitId) = 0;
  // The network's single rewarded-video object; every call returns the same one.
  virtual std::shared_ptr<RewardBasedVideoAd> RewardBasedVideo() = 0;
};

// --- the sandboxes' knobs (tests and the command line set them) ---

struct AdSandboxSettings {
  enum class Ready { kAll, kNone, kListed };
  // Which video placements load: every name, none, or those in readyPlacements.
  Ready ready = Ready::kAll;
  std::vector<std::string> readyPlacements;
  // Forces how every video shown with a result callback ends: failed shows nothing, skipped
  // ends after skipSeconds, finished plays to the end.
  std::optional<ShowResult> forcedResult;
  // An advert closes itself at the end of its countdown (headless); otherwise it waits for the
  // close button.
  bool endsByItself = true;
  // Display adverts load (true) or fail with "No fill" (false).
  bool displayFill = true;
  float loadSeconds = 1.0f;    // real seconds from a request to a loaded advert
  float advertSeconds = 5.0f;  // length of every full-screen test advert
  float skipSeconds = 1.0f;    // when a forced skip happens

  // "all", "none" or placement names, as the --ad-ready option gives them.
  void SetReady(const std::vector<std::string>& words);
  bool PlacementLoads(const std::string& placementId) const;
};

// The networks the given engine's adapters talk to: the sandboxes, made on first use.
VideoAdSdk& VideoAdNetwork(Engine& engine);
DisplayAdSdk& DisplayAdNetwork(Engine& engine);
AdSandboxSettings& AdSettings(Engine& engine);

}  // namespace engine
