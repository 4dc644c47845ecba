// Sandbox stand-ins for the two advert networks (ad_sdk.h), driven by the engine's frame loop.
//
// Adverts load after settings.loadSeconds of real time and show as full-screen test adverts on
// the UI: a canvas above everything with a backdrop, a "TEST ADVERT" text, a countdown and a
// skip/close button. Only one full-screen advert shows at a time, whichever network asked;
// engine().app().advertOnScreen is set while it does. Banners appear at their size and position
// and stay until hidden; when the screen changes size, every advert's UI is laid out again as
// it would be built at the new size. Advert UI survives scene loads, as the networks' own views
// would.
//
// A video ends finished when it runs to the end (by itself with settings.endsByItself, else
// when closed after the countdown), skipped when closed early, failed when it cannot show. Its
// result callback comes in a later frame than the end. Timing uses the real frame clock, so
// adverts run while the game is paused and repeat exactly under the fixed frame step.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ads/ad_sdk.h"
#include "platform/component.h"
#include "platform/engine.h"
#include "platform/math.h"
#include "platform/ui.h"

namespace engine {

class AdSandbox;

// The root of one advert's UI. The close/skip button is bound to its "Close"; when the UI goes
// away the sandbox forgets it.
class AdScreen : public Component {
  ENGINE_COMPONENT(AdScreen)
 public:
  AdScreen() = default;
  // A copy made from a template belongs to no sandbox.
  AdScreen(const AdScreen& other) : Component(other) {}
  ~AdScreen() override;

  std::span<const Operation> Operations() const override;
  void Close();

  AdSandbox* sandbox = nullptr;
  Text* countdown = nullptr;
  Text* buttonLabel = nullptr;
  Button* closeButton = nullptr;
  Rect area;  // where the advert sits on its canvas, in density-independent pixels

  // A banner tells the screen where it stands while it shows, so that the game's UI keeps
  // clear of it.
  bool banner = false;
  AdSize bannerSize;
  AdPosition bannerPosition = AdPosition::kTop;
  GameObject* bannerBody = nullptr;  // the banner's own rectangle on its canvas
  Text* bannerLabel = nullptr;
  Rect pixels;  // the banner's area in screen pixels
  void OnEnable() override;
  void OnDisable() override;
};

// The full-screen advert that is showing, as tests and tools see it.
struct ShownAdvert {
  enum class Network { kVideo, kDisplay };
  Network network = Network::kVideo;
  std::string id;  // placement or ad unit id
  bool rewarded = false;
  float length = 0;
  float elapsed = 0;
};

// One banner view ever created, newest last.
struct BannerInfo {
  std::string adUnitId;
  AdSize size;
  AdPosition position = AdPosition::kTop;
  int loadRequests = 0;
  bool visible = false;
  Rect area;  // on its canvas, in density-independent pixels; empty until first shown
};

class AdSandbox : public FrameSystem {
 public:
  explicit AdSandbox(Engine& engine);
  ~AdSandbox() override;
  AdSandbox(const AdSandbox&) = delete;
  AdSandbox& operator=(const AdSandbox&) = delete;

  // The engine's sandbox, added as a frame system the first time.
  static AdSandbox& Of(Engine& engine);

  VideoAdSdk& video();
  DisplayAdSdk& display();
  AdSandboxSettings& settings() { return settings_; }

  void Step(Engine& engine, float scaled_dt) override;
  // The adverts' UI, built for the old screen, is laid out again as it is built for the new
  // one: canvas units, the banner's size and place, the band the game keeps clear of.
  void OnScreenChange(Engine& engine) override;

  // --- what tests look at ---
  int videoInitializeCount() const;
  const std::string& videoGameId() const;
  bool videoTestMode() const;
  int displayInitializeCount() const;
  const std::string& displayAppId() const;
  int interstitialsCreated() const;
  // Every show request per network, shown or not.
  int videoShowRequests() const { return video_show_requests_; }
  int displayShows() const { return display_shows_; }
  std::vector<BannerInfo> banners() const;
  const ShownAdvert* showing() const { return advert_ ? &advert_->info : nullptr; }
  // Presses the showing advert's close/skip button as a player would.
  bool PressClose();

  // --- used by the sandbox networks and AdScreen ---
  struct Advert {
    ShownAdvert info;
    std::function<void(ShowResult)> callback;
    std::optional<ShowResult> forced;
    std::function<void()> onEnd;
    AdScreen* screen = nullptr;
  };
  // Puts a full-screen advert up; false while another one shows.
  bool BeginAdvert(Advert advert);
  void CloseRequested(AdScreen& screen);
  void ScreenGone(AdScreen& screen);
  // Delivers a video result in a frame after the current one; `closing`: the result of an
  // advert that was on screen, which counts as showing until then.
  void QueueResult(std::function<void(ShowResult)> callback, ShowResult result,
                   bool closing = false);
  // Runs `fn` once `seconds` of real time have passed (adverts loading).
  void After(float seconds, std::function<void()> fn);
  double now() const;
  Engine& engine() { return engine_; }
  void CountDisplayShow() { ++display_shows_; }
  void CountVideoShowRequest() { ++video_show_requests_; }
  // The UI of a banner at its size and position; the caller owns its visibility.
  AdScreen& BuildBanner(AdSize size, AdPosition position);

 private:
  class Video;
  class Display;
  struct PendingResult {
    long frame;
    std::function<void(ShowResult)> callback;
    ShowResult result;
    bool closing;
  };
  struct Timer {
    double due;
    std::function<void()> fn;
  };

  void EndAdvert(ShowResult natural);
  void RefreshOnScreen();
  void Retire(AdScreen* screen);
  AdScreen& BuildFullScreen(const ShownAdvert& info);
  GameObject& UiCanvas(const std::string& name, int sortingOrder);
  void FitFullScreen(AdScreen& screen);
  void FitBanner(AdScreen& screen);
  Vec2 CanvasSize() const;

  Engine& engine_;
  AdSandboxSettings settings_;
  std::unique_ptr<Video> video_;
  std::unique_ptr<Display> display_;
  std::optional<Advert> advert_;
  std::vector<PendingResult> results_;
  std::vector<Timer> timers_;
  std::vector<AdScreen*> retired_;  // closed adverts' UI, destroyed in the next frame step
  int video_show_requests_ = 0;
  int display_shows_ = 0;
};

}  // namespace engine
