// Sandbox advert networks: loading on a timer, readiness, test adverts on the UI and results.
#include "ads/ad_sandbox.h"
#include "platform/ui.h"

#include <cmath>
#include <map>
#include <utility>

namespace engine {

namespace {

constexpr int kAdvertSorting = 30000;  // above every canvas of the game
constexpr int kBannerSorting = 29000;
// Slack for times summed from frame steps: sixty steps of 1/60 s can come to slightly less than 1,
// and a plain comparison would then fire one frame late.
constexpr double kTimeEpsilon = 1e-6;

GameObject& UiNode(Engine& e, const std::string& name, Transform* parent) {
  GameObject& o = e.CreateObject(name, parent);
  o.AddComponent<RectTransform>();
  return o;
}

// The object must already have a RectTransform, as those from UiNode do; the pointer is
// dereferenced without a check.
RectTransform& RectOf(GameObject& o) {
  return *o.GetComponent<RectTransform>();
}

// Fixed size at an anchor point of the parent, the pivot on that same point.
void Place(GameObject& o, Vec2 anchor, Vec2 offset, Vec2 size) {
  // Anchor and pivot coincide, so a negative offset moves inwards from a top or right edge: anchor
  // {1, 1} with offset {-16, -16} leaves a 16 unit margin at the top right corner.
  RectTransform& r = RectOf(o);
  r.pivot = anchor;
  r.SetAnchored(anchor, offset, size);
}

// The parent's width less `inset` each side, `height` high around `y` above its middle: a
// line of text that keeps its margins at any canvas width.
void Across(GameObject& o, float inset, float y, float height) {
  // The anchors span the parent's width at half its height, so the x offsets are margins and the y
  // offsets count from the middle. With y 40 and height 48 the line runs from 16 to 64 above it.
  RectTransform& r = RectOf(o);
  r.anchorMin = {0, 0.5f};
  r.anchorMax = {1, 0.5f};
  r.offsetMin = {inset, y - height / 2};
  r.offsetMax = {-inset, y + height / 2};
}

Text& AddText(GameObject& o, const std::string& text, float size, Color color, bool bold = false,
              TextAlign align = TextAlign::kCenter) {
  Text& t = o.AddComponent<Text>();
  t.text = text;
  t.fontSize = size;
  t.color = color;
  t.bold = bold;
  t.align = align;
  return t;
}

// Anchors run from 0 to 1 with y pointing up. Place also uses the result as the pivot, which sets
// a banner flush against the chosen edge or corner.
Vec2 AnchorOf(AdPosition p) {
  switch (p) {
    case AdPosition::kTop:
      return {0.5f, 1};
    case AdPosition::kBottom:
      return {0.5f, 0};
    case AdPosition::kTopLeft:
      return {0, 1};
    case AdPosition::kTopRight:
      return {1, 1};
    case AdPosition::kBottomLeft:
      return {0, 0};
    case AdPosition::kBottomRight:
      return {1, 0};
    case AdPosition::kCenter:
      break;
  }
  return {0.5f, 0.5f};
}

// Why a display advert does not load, if it does not.
std::optional<std::string> LoadFailure(AdSandbox& box, const std::string& ad_unit_id) {
  // The missing id is tested first, so it is reported even when the settings also refuse to fill.
  if (ad_unit_id.empty()) return "Invalid request: no ad unit id";
  if (!box.settings().displayFill) return "No fill";
  return std::nullopt;
}

// A banner gets its screen only when a load succeeds, and keeps it through Hide and later loads.
// The engine's objects own the screen; the pointer here is only borrowed and is cleared through
// ScreenGone when the screen is destroyed.
class SandboxBanner : public BannerView, public std::enable_shared_from_this<SandboxBanner> {
 public:
  SandboxBanner(AdSandbox& box, std::string ad_unit_id, AdSize size, AdPosition position)
      : box_(box), ad_unit_id_(std::move(ad_unit_id)), size_(size), position_(position) {}

  void LoadAd(const AdRequest& /*request*/) override {
    ++load_requests_;
    // The timer holds a weak pointer, so a pending load does not keep the view alive and does
    // nothing if the view has gone.
    std::weak_ptr<SandboxBanner> self = shared_from_this();
    box_.After(box_.settings().loadSeconds, [self] {
      if (auto b = self.lock()) b->Loaded();
    });
  }

  void Hide() override {
    // Before the first load there is nothing to hide, and the call leaves no mark: the load in
    // flight will still show the banner.
    if (screen_) screen_->gameObject().SetActive(false);
  }

  void ScreenGone(const AdScreen& s) {
    // Display passes every destroyed screen to every banner, so each one must check that it is its
    // own.
    if (screen_ == &s) screen_ = nullptr;
  }
  AdScreen* screen() const { return screen_; }
  void Detach() {
    // Breaks the link from the screen's side, so a screen that outlives the sandbox does not call
    // into it from its destructor.
    if (screen_) screen_->sandbox = nullptr;
  }

  BannerInfo Info() const {
    BannerInfo info;
    info.adUnitId = ad_unit_id_;
    info.size = size_;
    info.position = position_;
    info.loadRequests = load_requests_;
    info.visible = screen_ && screen_->gameObject().activeSelf();
    if (screen_) info.area = screen_->area;
    return info;
  }

 private:
  void Loaded() {
    Engine& e = box_.engine();
    // The fill setting is read when the load ends, not when it was asked for, so a change made in
    // between decides the outcome.
    if (auto failure = LoadFailure(box_, ad_unit_id_)) {
      e.Guarded(nullptr, "banner failed to load",
                [&] { OnAdFailedToLoad.Raise(*this, AdFailedToLoadEventArgs{*failure}); });
      return;
    }
    // A loaded banner shows itself, also after an earlier Hide.
    if (!screen_)
      screen_ = &box_.BuildBanner(size_, position_);
    else
      screen_->gameObject().SetActive(true);
    // Raised after the screen exists and is active, so a handler that calls Hide has something to
    // act on.
    e.Guarded(nullptr, "banner loaded", [&] { OnAdLoaded.Raise(*this, AdEventArgs{}); });
  }

  AdSandbox& box_;
  std::string ad_unit_id_;
  AdSize size_;
  AdPosition position_;
  int load_requests_ = 0;
  AdScreen* screen_ = nullptr;
};

// The caller holds the lasting reference to an interstitial. Dropping it cancels a pending load
// through the weak pointer, but an advert already on screen plays on, since the sandbox has its
// own copy of the details.
class SandboxInterstitial : public InterstitialAd,
                            public std::enable_shared_from_this<SandboxInterstitial> {
 public:
  SandboxInterstitial(AdSandbox& box, std::string ad_unit_id)
      : box_(box), ad_unit_id_(std::move(ad_unit_id)) {}

  void LoadAd(const AdRequest& /*request*/) override {
    std::weak_ptr<SandboxInterstitial> self = shared_from_this();
    box_.After(box_.settings().loadSeconds, [self] {
      if (auto i = self.lock()) i->Loaded();
    });
  }

  // An interstitial shows once; asking again, or before it has loaded, shows nothing.
  void Show() override {
    // Counted before the checks, so requests that show nothing are included.
    box_.CountDisplayShow();
    if (!loaded_ || shown_) return;
    AdSandbox::Advert a;
    a.info = {ShownAdvert::Network::kDisplay, ad_unit_id_, false, box_.settings().advertSeconds, 0};
    // BeginAdvert refuses while another advert is up. The interstitial then stays unused and can
    // be shown later.
    if (box_.BeginAdvert(std::move(a))) shown_ = true;
  }

 private:
  void Loaded() {
    Engine& e = box_.engine();
    if (auto failure = LoadFailure(box_, ad_unit_id_)) {
      e.Guarded(nullptr, "interstitial failed to load",
                [&] { OnAdFailedToLoad.Raise(*this, AdFailedToLoadEventArgs{*failure}); });
      return;
    }
    // Set before the event, so that a handler may call Show straight away.
    loaded_ = true;
    e.Guarded(nullptr, "interstitial loaded", [&] { OnAdLoaded.Raise(*this, AdEventArgs{}); });
  }

  AdSandbox& box_;
  std::string ad_unit_id_;
  bool loaded_ = false;
  bool shown_ = false;
};

class SandboxRewardedVideo : public RewardBasedVideoAd,
                             public std::enable_shared_from_this<SandboxRewardedVideo> {
 public:
  explicit SandboxRewardedVideo(AdSandbox& box) : box_(box) {}

  // A new request replaces the one in flight; the video in hand is gone.
  void LoadAd(const AdRequest& /*request*/, const std::string& adUnitId) override {
    ad_unit_id_ = adUnitId;
    loaded_ = false;
    // Each request takes a new number, and a timer acts only if its number is still current. After
    // two quick calls the first timer holds 1 while generation_ is 2, so only the second can mark
    // the video loaded.
    const int generation = ++generation_;
    std::weak_ptr<SandboxRewardedVideo> self = shared_from_this();
    box_.After(box_.settings().loadSeconds, [self, generation] {
      auto r = self.lock();
      if (r && r->generation_ == generation)
        r->loaded_ = !LoadFailure(r->box_, r->ad_unit_id_).has_value();
    });
  }

  bool IsLoaded() const override { return loaded_; }

  void Show() override {
    box_.CountDisplayShow();
    if (!loaded_) return;
    AdSandbox::Advert a;
    a.info = {ShownAdvert::Network::kDisplay, ad_unit_id_, true, box_.settings().advertSeconds, 0};
    // The loaded video is used up only if it really starts; after that another LoadAd is needed.
    if (box_.BeginAdvert(std::move(a))) loaded_ = false;
  }

 private:
  AdSandbox& box_;
  std::string ad_unit_id_;
  bool loaded_ = false;
  int generation_ = 0;
};

}  // namespace

// --- the video network ---

class AdSandbox::Video : public VideoAdSdk {
 public:
  explicit Video(AdSandbox& box) : box_(box) {}

  // Only the first initialisation counts, as with the network itself.
  void Initialize(const std::string& gameId, bool testMode) override {
    // Every call is counted, but only the first stores the id and mode and starts the loading
    // clock that IsReady measures from.
    if (initialize_count_++ > 0) return;
    game_id_ = gameId;
    test_mode_ = testMode;
    initialized_at_ = box_.now();
  }

  bool IsReady(const std::string& placementId) override {
    if (initialize_count_ == 0 || !box_.settings().PlacementLoads(placementId)) return false;
    // While a placement plays, reload_at_ still holds its old time or no entry at all, so the time
    // test below would call it ready.
    if (showing_ && *showing_ == placementId) return false;
    const auto it = reload_at_.find(placementId);
    // With loadSeconds 1, a placement never shown is ready 1 s after initialisation; one whose
    // video closed at 40 s is ready again at 41 s.
    const double due =
        it != reload_at_.end() ? it->second : initialized_at_ + box_.settings().loadSeconds;
    return box_.now() + kTimeEpsilon >= due;
  }

  void Show(const std::string& placementId, const ShowOptions& options) override {
    box_.CountVideoShowRequest();
    const auto& callback = options.resultCallback;
    std::optional<ShowResult> forced;
    // A forced result applies only to shows that have a callback to receive it; others run their
    // natural course.
    if (callback) forced = box_.settings().forcedResult;
    if (!IsReady(placementId) || forced == ShowResult::kFailed || box_.showing()) {
      // Failure goes through the queue too, so the callback runs from a later Step and not inside
      // the caller's Show.
      if (callback) box_.QueueResult(callback, ShowResult::kFailed);
      return;
    }
    Advert a;
    a.info = {ShownAdvert::Network::kVideo, placementId, static_cast<bool>(callback),
              box_.settings().advertSeconds, 0};
    a.callback = callback;
    a.forced = forced;
    // The placement loads its next video once this one is closed.
    a.onEnd = [this, placementId] {
      // EndAdvert runs this before it queues the result, so by the time the callback is called the
      // reload is already being timed.
      showing_.reset();
      reload_at_[placementId] = box_.now() + box_.settings().loadSeconds;
    };
    showing_ = placementId;
    box_.BeginAdvert(std::move(a));
  }

  int initialize_count_ = 0;
  std::string game_id_;
  bool test_mode_ = false;

 private:
  AdSandbox& box_;
  double initialized_at_ = 0;
  std::optional<std::string> showing_;
  std::map<std::string, double> reload_at_;  // placements shown once: when the next is loaded
};

// --- the display network ---

class AdSandbox::Display : public DisplayAdSdk {
 public:
  explicit Display(AdSandbox& box) : box_(box) {}

  void Initialize(const std::string& appId) override {
    if (initialize_count_++ == 0) app_id_ = appId;
  }

  std::shared_ptr<BannerView> CreateBannerView(const std::string& adUnitId, AdSize size,
                                               AdPosition position) override {
    // The network keeps every view it made: a view left behind stays on screen.
    banners_.push_back(std::make_shared<SandboxBanner>(box_, adUnitId, size, position));
    return banners_.back();
  }

  std::shared_ptr<InterstitialAd> CreateInterstitial(const std::string& adUnitId) override {
    // Only the number is kept here; the object itself belongs to the caller.
    ++interstitials_;
    return std::make_shared<SandboxInterstitial>(box_, adUnitId);
  }

  std::shared_ptr<RewardBasedVideoAd> RewardBasedVideo() override {
    // One shared object, made at the first request, so every caller sees the same load state.
    if (!rewarded_) rewarded_ = std::make_shared<SandboxRewardedVideo>(box_);
    return rewarded_;
  }

  void ScreenGone(const AdScreen& s) {
    for (auto& b : banners_) b->ScreenGone(s);
  }
  void Detach() {
    for (auto& b : banners_) b->Detach();
  }

  int initialize_count_ = 0;
  std::string app_id_;
  int interstitials_ = 0;
  std::vector<std::shared_ptr<SandboxBanner>> banners_;

 private:
  AdSandbox& box_;
  std::shared_ptr<SandboxRewardedVideo> rewarded_;
};

// --- AdScreen ---

AdScreen::~AdScreen() {
  // The pointer is null once the sandbox has let go of the screen, either when destroying it or
  // when going away itself.
  if (sandbox) sandbox->ScreenGone(*this);
}

std::span<const Operation> AdScreen::Operations() const {
  // BuildFullScreen binds the close button to this operation by its name, so the two strings must
  // stay the same.
  static const Operation ops[] = {Op<&AdScreen::Close>("Close")};
  return ops;
}

void AdScreen::OnEnable() {
  // Restores the reserved band when a hidden banner is shown again.
  if (banner) engine().screen().bannerArea = pixels;
}

void AdScreen::OnDisable() {
  // Another banner may have set the band since; it is cleared only while it still matches this
  // one.
  if (banner && engine().screen().bannerArea == pixels) engine().screen().bannerArea = {};
}

void AdScreen::Close() {
  if (sandbox) sandbox->CloseRequested(*this);
}

// --- AdSandbox ---

AdSandbox::AdSandbox(Engine& engine)
    : engine_(engine),
      video_(std::make_unique<Video>(*this)),
      display_(std::make_unique<Display>(*this)) {}

AdSandbox::~AdSandbox() {
  // Normally every advert's UI has gone with the engine's objects already.
  if (advert_ && advert_->screen) advert_->screen->sandbox = nullptr;
  // Screens waiting to be destroyed would otherwise call ScreenGone on a sandbox that no longer
  // exists.
  for (AdScreen* s : retired_) s->sandbox = nullptr;
  display_->Detach();
}

AdSandbox& AdSandbox::Of(Engine& engine) {
  if (auto* s = engine.GetSystem<AdSandbox>()) return *s;
  auto s = std::make_shared<AdSandbox>(engine);
  // The reference is taken before the pointer is moved into the engine; `s` is empty afterwards.
  AdSandbox& ref = *s;
  engine.AddSystem(std::move(s));
  return ref;
}

VideoAdSdk& AdSandbox::video() {
  return *video_;
}
DisplayAdSdk& AdSandbox::display() {
  return *display_;
}

int AdSandbox::videoInitializeCount() const {
  return video_->initialize_count_;
}
const std::string& AdSandbox::videoGameId() const {
  return video_->game_id_;
}
bool AdSandbox::videoTestMode() const {
  return video_->test_mode_;
}
int AdSandbox::displayInitializeCount() const {
  return display_->initialize_count_;
}
const std::string& AdSandbox::displayAppId() const {
  return display_->app_id_;
}
int AdSandbox::interstitialsCreated() const {
  return display_->interstitials_;
}

std::vector<BannerInfo> AdSandbox::banners() const {
  std::vector<BannerInfo> out;
  for (const auto& b : display_->banners_) out.push_back(b->Info());
  return out;
}

double AdSandbox::now() const {
  // Unscaled time, so loads go on while the game's time scale is zero.
  return engine_.time().unscaledTime();
}

void AdSandbox::After(float seconds, std::function<void()> fn) {
  // The function is never called from here, even for a delay of 0; it waits for Step to find it
  // due.
  timers_.push_back({now() + seconds, std::move(fn)});
}

void AdSandbox::QueueResult(std::function<void(ShowResult)> callback, ShowResult result,
                            bool closing) {
  // The frame number lets Step hold a result back until a later frame. `closing` marks results of
  // adverts that were really shown, which keep advertOnScreen set until delivery; a failed request
  // does not.
  results_.push_back({engine_.time().frameCount(), std::move(callback), result, closing});
  RefreshOnScreen();
}

void AdSandbox::RefreshOnScreen() {
  // An advert counts as on screen until its result has reached the game, so that nobody asks
  // for the next one in the frames between.
  bool on = advert_.has_value();
  for (const PendingResult& r : results_) on = on || r.closing;
  engine_.app().advertOnScreen = on;
}

bool AdSandbox::BeginAdvert(Advert advert) {
  // One advert at a time over both networks. Callers use the false to keep their video or
  // interstitial unspent.
  if (advert_) return false;
  advert_ = std::move(advert);
  advert_->screen = &BuildFullScreen(advert_->info);
  RefreshOnScreen();
  return true;
}

void AdSandbox::EndAdvert(ShowResult natural) {
  // Needs a running advert. It is moved out and the slot emptied first, so onEnd already finds no
  // advert in progress.
  Advert a = std::move(*advert_);
  advert_.reset();
  if (a.screen) Retire(a.screen);
  if (a.onEnd) a.onEnd();
  if (a.callback) {
    // A forced result replaces the natural one: with kSkipped forced, an advert closed after its
    // full length still reports a skip. kFailed is left out because it belongs to shows that never
    // start.
    const ShowResult result = a.forced && *a.forced != ShowResult::kFailed ? *a.forced : natural;
    QueueResult(std::move(a.callback), result, true);
  }
  // Needed for adverts without a callback, which queue nothing: the on-screen flag drops at once.
  RefreshOnScreen();
}

void AdSandbox::Retire(AdScreen* screen) {
  // Hidden now, destroyed inside the next frame step: a close press may still be on the stack.
  screen->gameObject().SetActive(false);
  retired_.push_back(screen);
}

void AdSandbox::CloseRequested(AdScreen& screen) {
  // Ignores a press on a screen that is no longer the current advert's, such as a second press in
  // the same frame.
  if (!advert_ || advert_->screen != &screen) return;
  // For an advert of 5 s, closing at 4.2 s counts as skipped and at 5 s as finished.
  const bool done = advert_->info.elapsed + kTimeEpsilon >= advert_->info.length;
  EndAdvert(done ? ShowResult::kFinished : ShowResult::kSkipped);
}

void AdSandbox::ScreenGone(AdScreen& screen) {
  // The advert itself runs on without its screen, which is why Step and EndAdvert test the pointer
  // before using it.
  if (advert_ && advert_->screen == &screen) advert_->screen = nullptr;
  std::erase(retired_, &screen);
  display_->ScreenGone(screen);
}

bool AdSandbox::PressClose() {
  // False when there is no advert on screen or it has no button to press.
  if (!advert_ || !advert_->screen || !advert_->screen->closeButton) return false;
  return advert_->screen->closeButton->Press();
}

void AdSandbox::OnScreenChange(Engine& /*engine*/) {
  if (advert_ && advert_->screen) FitFullScreen(*advert_->screen);
  for (const auto& b : display_->banners_)
    if (AdScreen* s = b->screen()) FitBanner(*s);
}

// The stages run in a fixed order: the advert's clock, due results, finished loads, then old
// screens. A result queued by the first stage carries this frame's number, so the second leaves it
// for a later Step.
void AdSandbox::Step(Engine& engine, float /*scaled_dt*/) {
  const long frame = engine.time().frameCount();

  if (advert_) {
    Advert& a = *advert_;
    a.info.elapsed += engine.time().unscaledDeltaTime();
    const float left = a.info.length - a.info.elapsed;
    if (a.forced == ShowResult::kSkipped &&
        a.info.elapsed + kTimeEpsilon >= settings_.skipSeconds) {
      // EndAdvert empties advert_, so `a` must not be touched after it in any of these branches.
      EndAdvert(ShowResult::kSkipped);
    } else if (left <= kTimeEpsilon) {
      if (a.screen) {
        // The labels change before EndAdvert below, while the screen still belongs to the advert.
        a.screen->countdown->text.clear();
        a.screen->buttonLabel->text = "Close";
      }
      // Otherwise the advert stays up until Close is pressed, and CloseRequested then reports it
      // as finished.
      if (settings_.endsByItself) EndAdvert(ShowResult::kFinished);
    } else if (a.screen) {
      // Rounded up, so 2.4 s left shows 3. The small subtraction keeps 3.00005 from showing as 4.
      a.screen->countdown->text = std::to_string(static_cast<int>(std::ceil(left - 1e-4f)));
    }
  }

  // Results of adverts that ended in an earlier frame.
  if (!results_.empty()) {
    std::vector<PendingResult> due;
    std::vector<PendingResult> later;
    for (auto& r : results_) (r.frame < frame ? due : later).push_back(std::move(r));
    // The queue is replaced before any callback runs, because a callback may call Show and add to
    // it. Such additions wait for a later Step.
    results_ = std::move(later);
    // Refreshed before the callbacks, so the game sees the screen as free when it hears the result
    // and can ask for the next advert.
    RefreshOnScreen();
    for (auto& r : due)
      engine.Guarded(nullptr, "video advert result", [&] { r.callback(r.result); });
  }

  // Loads that have finished, in the order they were asked for.
  if (!timers_.empty()) {
    const double t = now();
    std::vector<Timer> due;
    std::vector<Timer> later;
    for (auto& tm : timers_) (tm.due <= t + kTimeEpsilon ? due : later).push_back(std::move(tm));
    // As with the results, a load handler may start another load, so the list must be settled
    // before the handlers are called.
    timers_ = std::move(later);
    for (auto& tm : due) engine.Guarded(nullptr, "advert load", [&] { tm.fn(); });
  }

  if (!retired_.empty()) {
    // The list is emptied and each link cut before Destroy, so the screens' destructors cannot
    // change the list during the loop. Adverts ended earlier in this same Step go here as well.
    const auto going = std::exchange(retired_, {});
    for (AdScreen* s : going) {
      s->sandbox = nullptr;
      engine.Destroy(s->gameObject());
    }
  }
}

Vec2 AdSandbox::CanvasSize() const {
  // One canvas unit per density-independent pixel, the unit of the networks' sizes.
  const Screen& s = engine_.screen();
  // An unknown density counts as 160, one unit per pixel. A 1080 x 1920 screen at 480 dpi gives a
  // canvas of 360 x 640.
  const float dpi = s.dpi > 0 ? s.dpi : 160;
  return {static_cast<float>(s.width) * 160 / dpi, static_cast<float>(s.height) * 160 / dpi};
}

GameObject& AdSandbox::UiCanvas(const std::string& name, int sortingOrder) {
  GameObject& root = UiNode(engine_, name, nullptr);
  RectOf(root).SetStretch(0, 0, 0, 0);
  Canvas& c = root.AddComponent<Canvas>();
  c.matchWidthOrHeight = 0.5f;
  c.sortingOrder = sortingOrder;
  // An advert or banner must survive the game loading another scene while it is up.
  engine_.DontDestroyOnLoad(root);
  return root;
}

AdScreen& AdSandbox::BuildFullScreen(const ShownAdvert& info) {
  GameObject& root = UiCanvas("Test Advert", kAdvertSorting);
  AdScreen& screen = root.AddComponent<AdScreen>();
  screen.sandbox = this;
  FitFullScreen(screen);

  GameObject& backdrop = UiNode(engine_, "Backdrop", &root.transform());
  RectOf(backdrop).SetStretch(0, 0, 0, 0);
  backdrop.AddComponent<Image>().color = {0.06f, 0.07f, 0.10f, 0.97f};

  const bool video = info.network == ShownAdvert::Network::kVideo;
  std::string kind = info.rewarded ? "Rewarded video" : (video ? "Video" : "Interstitial");
  // A video shown with a callback reads "Rewarded video - video network sandbox"; the second half
  // always names the network, whatever the kind.
  kind += video ? " - video network sandbox" : " - display network sandbox";

  GameObject& title = UiNode(engine_, "Title", &root.transform());
  Across(title, 16, 40, 48);
  AddText(title, "TEST ADVERT", 32, {1, 1, 1, 1}, true);

  GameObject& details = UiNode(engine_, "Details", &root.transform());
  // This block runs from 54 below the middle to 6 above it, which leaves 10 units under the title.
  Across(details, 16, -24, 60);
  AddText(details, kind + "\n" + info.id, 16, {0.8f, 0.82f, 0.88f, 1});

  GameObject& countdown = UiNode(engine_, "Countdown", &root.transform());
  Place(countdown, {0, 1}, {16, -16}, {120, 36});
  // Starts at the full length rounded up; Step rewrites it through the stored pointer.
  screen.countdown = &AddText(countdown, std::to_string(static_cast<int>(std::ceil(info.length))),
                              24, {1, 1, 1, 1}, true, TextAlign::kLeft);

  GameObject& close = UiNode(engine_, "Close", &root.transform());
  Place(close, {1, 1}, {-16, -16}, {104, 40});
  Image& plate = close.AddComponent<Image>();
  plate.color = {0.30f, 0.32f, 0.38f, 1};
  plate.cornerRadius = 8;
  screen.closeButton = &close.AddComponent<Button>();
  screen.closeButton->Bind(screen, "Close");
  GameObject& label = UiNode(engine_, "Label", &close.transform());
  RectOf(label).SetStretch(4, 4, 4, 4);
  // "Skip" holds until the length has run out, when Step changes it to "Close". The button does
  // the same thing throughout.
  screen.buttonLabel = &AddText(label, "Skip", 18, {1, 1, 1, 1}, true);
  return screen;
}

AdScreen& AdSandbox::BuildBanner(AdSize size, AdPosition position) {
  GameObject& root = UiCanvas("Test Banner", kBannerSorting);
  AdScreen& screen = root.AddComponent<AdScreen>();
  screen.sandbox = this;
  screen.banner = true;
  screen.bannerSize = size;
  screen.bannerPosition = position;
  GameObject& banner = UiNode(engine_, "Banner", &root.transform());
  banner.AddComponent<Image>().color = {0.93f, 0.93f, 0.90f, 1};
  screen.bannerBody = &banner;
  GameObject& label = UiNode(engine_, "Label", &banner.transform());
  RectOf(label).SetStretch(4, 2, 4, 2);
  screen.bannerLabel = &AddText(label, "", 14, {0.15f, 0.15f, 0.18f, 1}, true);
  // Comes after the size, position, body and label are set, since FitBanner reads or writes all of
  // them.
  FitBanner(screen);
  // The component was added before `banner` was set, so its OnEnable cannot be relied on to
  // reserve the band the first time.
  engine_.screen().bannerArea = screen.pixels;
  return screen;
}

void AdSandbox::FitFullScreen(AdScreen& screen) {
  const Vec2 canvas = CanvasSize();
  // Matching the reference resolution to the canvas size keeps one unit equal to one
  // density-independent pixel after a resize.
  screen.gameObject().GetComponent<Canvas>()->referenceResolution = canvas;
  screen.area = {0, 0, canvas.x, canvas.y};
}

void AdSandbox::FitBanner(AdScreen& screen) {
  const Vec2 canvas = CanvasSize();
  Canvas& c = *screen.gameObject().GetComponent<Canvas>();
  c.referenceResolution = canvas;
  // The smart banner spans the width; its height follows the screen's height, as the
  // network chooses it.
  const AdSize size = screen.bannerSize;
  // A width or height of 0 or less means automatic. Automatic heights go by canvas height: 400
  // gives 32, 640 gives 50 and 800 gives 90, while an explicit 320 x 50 is used as given.
  const float w = size.width > 0 ? static_cast<float>(size.width) : canvas.x;
  const float h = size.height > 0 ? static_cast<float>(size.height)
                                  : (canvas.y <= 400   ? 32.0f
                                     : canvas.y <= 720 ? 50.0f
                                                       : 90.0f);
  GameObject& banner = *screen.bannerBody;
  Place(banner, AnchorOf(screen.bannerPosition), {0, 0}, {w, h});
  screen.bannerLabel->text =
      "Test Ad " + std::to_string(static_cast<int>(w)) + "x" + std::to_string(static_cast<int>(h));
  // This rectangle is in canvas units, as reported by Info; `pixels` below is the same banner on
  // the real screen.
  screen.area = RectOf(banner).Resolve({0, 0, canvas.x, canvas.y});
  // Where the frontend draws it: its canvas laid into the screen as every canvas is.
  const CanvasFrame frame = FrameCanvas(c, engine_.screen());
  // Guards the divisions below against a frame with no scale.
  const float k = frame.scale > 0 ? frame.scale : 1;
  // The frame is divided by its scale to lay out in units, and the result multiplied back: 1080
  // pixels at scale 3 are 360 units, and a banner 320 units wide covers 960 pixels.
  const Rect units = RectOf(banner).Resolve({0, 0, frame.area.width / k, frame.area.height / k});
  // Kept before the overwrite, as the only way to tell below whether the band was this banner's.
  const Rect was = screen.pixels;
  screen.pixels = {frame.area.x + units.x * k, frame.area.y + units.y * k, units.width * k,
                   units.height * k};
  // The band the game keeps clear of moves with the banner that set it.
  Rect& band = engine_.screen().bannerArea;
  // A band set by another banner no longer matches and is left alone, and a hidden banner does not
  // claim one.
  if (band == was && screen.gameObject().activeInHierarchy()) band = screen.pixels;
}

}  // namespace engine
