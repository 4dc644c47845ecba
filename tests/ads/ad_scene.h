// A small play scene for the advert tests: the mediator with both adapters on the sandbox
// networks, and optionally an economy with its level bar and level-complete panel. The store
// lives in memory; each test gets a fresh engine.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ads/ad_sandbox.h"
#include "ads/admob_ads.h"
#include "ads/ads.h"
#include "ads/unity_adv.h"
#include "platform/engine.h"
#include "progress/economy.h"
#include "progress/keys.h"

namespace adtest {

using Tavlin::Ads;
using Tavlin::Show_Interstitial;
using Tavlin::Show_Video;

// Lines only the mediator and its adapters write, in the order they were written.
inline std::vector<std::string> AdLines(const engine::MemoryLogSink& log) {
  static const char* const kWords[] = {"empty video sequences",
                                       "Admob Rewarded",
                                       "Unity",
                                       "Unity1",
                                       "Unity Rewarded",
                                       "empty interstitial",
                                       "Admob Interstitial",
                                       "Admob Interstitial NOT Available",
                                       "First Rewarded",
                                       "Second Rewarded",
                                       "Third Rewarded",
                                       "Forth Rewarded",
                                       "Reward the player",
                                       "Video was skipped - Do NOT reward the player",
                                       "Video failed to show",
                                       "Banner Blocked"};
  std::vector<std::string> out;
  for (const auto& line : log.lines())
    for (const char* w : kWords)
      if (line.text == w) out.push_back(line.text);
  return out;
}

struct SceneSetup {
  bool economy = true;
  bool unityAdapter = true;
  bool admobAdapter = true;
  std::function<void(Ads&)> configure;  // after the test ids are set
};

class AdScene {
 public:
  AdScene() {
    e.set_fixed_step(1.0 / 60.0);
    e.log().AddSink(log);
    e.app().set_opener([this](const std::string& url) {
      opened.push_back(url);
      return true;
    });
    // The player has accepted the privacy policy; the consent tests clear it again.
    e.prefs().SetInt(keys::kPrivacy, 1);
  }

  // Builds and loads the play scene between frames, as the app does; nothing has started yet.
  void Load(SceneSetup setup = {}) {
    e.RegisterScene("Play", [setup](engine::Engine& en) {
      engine::GameObject& o = en.CreateObject("Ads");
      if (setup.unityAdapter) o.AddComponent<UnityAds::UnityAdv>();
      if (setup.admobAdapter) o.AddComponent<Admob::AdmobAds>();
      Ads& a = o.AddComponent<Ads>();
      a.GP_Unity_Id = "1234567";
      a.GP_Admob_App_Id = "test-app";
      a.GP_Admob_Banner = "test-banner";
      a.GP_Admob_Interstitial = "test-interstitial";
      a.GP_Admob_Rewarded = "test-rewarded";
      a.GP_Bundle_Id = "com.example.digsite";
      a.show_Video = {Show_Video::UnityRewarded, Show_Video::Unity};
      a.show_Interstitial = {Show_Interstitial::Empty, Show_Interstitial::Admob};
      if (setup.configure) setup.configure(a);
      if (setup.economy) {
        engine::GameObject& panel = en.CreateObject("pnLevelComplete");
        panel.SetActive(false);
        Economy& eco = en.CreateObject("Economy").AddComponent<Economy>();
        eco.levelFillBar = &en.CreateObject("levelFillBar").AddComponent<engine::Image>();
        eco.levelPanelShown.Connect(eco, [&panel](bool shown) { panel.SetActive(shown); });
        // Connected as the play scene connects them.
        eco.bannerWanted.Connect(a, &Ads::Show_Admob_Native_Banner);
        eco.videoWanted.Connect(a, &Ads::ShowVideo);
        eco.interstitialWanted.Connect(a, &Ads::ShowInterstitial);
        if (auto* video = o.GetComponent<UnityAds::UnityAdv>())
          video->videoFinished.Connect(eco, &Economy::RewardThePlayer);
      }
    });
    e.LoadScene("Play");
  }
  // Loads, starts, and waits until every network has its first adverts loaded.
  void Ready(SceneSetup setup = {}) {
    Load(std::move(setup));
    e.Step();
    e.RunFor(sandbox.settings().loadSeconds + 0.1);
  }

  // Runs the economy's level bar to its end, so that a reward waits on the open panel, and sets
  // that reward.
  void CompleteLevel(float reward) {
    e.RunFor(55.1);
    eco().rewardForLevelCompletion = reward;
  }

  Ads& ads() { return Ads::Instance(e); }
  Economy& eco() { return Economy::Instance(e); }
  std::vector<std::string> lines() const { return AdLines(*log); }
  // Runs until the showing advert (if any) has ended and its result has arrived.
  void FinishAdvert() { e.RunFor(sandbox.settings().advertSeconds + 0.5); }
  int errors() const {
    int n = 0;
    for (const auto& l : log->lines()) n += l.level == engine::LogLevel::kError;
    return n;
  }

  engine::Engine e;
  engine::AdSandbox& sandbox = engine::AdSandbox::Of(e);
  std::shared_ptr<engine::MemoryLogSink> log = std::make_shared<engine::MemoryLogSink>();
  std::vector<std::string> opened;
};

}  // namespace adtest
