// The networks an engine's adapters reach, and the sandbox settings' placement rule.
#include "ads/ad_sdk.h"

#include <algorithm>

#include "ads/ad_sandbox.h"

namespace engine {

// "all" and "none" count as keywords only when they are the sole word: {"all"} gives kAll, while
// {"all", "x"} gives kListed with both taken as literal placement names. An empty list gives
// kNone.
void AdSandboxSettings::SetReady(const std::vector<std::string>& words) {
  // Cleared first so that names from an earlier call do not linger under kAll or kNone.
  readyPlacements.clear();
  if (words.size() == 1 && words[0] == "all") {
    ready = Ready::kAll;
  } else if (words.empty() || (words.size() == 1 && words[0] == "none")) {
    ready = Ready::kNone;
  } else {
    ready = Ready::kListed;
    readyPlacements = words;
  }
}

bool AdSandboxSettings::PlacementLoads(const std::string& placementId) const {
  switch (ready) {
    case Ready::kAll:
      return true;
    case Ready::kNone:
      return false;
    case Ready::kListed:
      // The match is exact, including case.
      return std::find(readyPlacements.begin(), readyPlacements.end(), placementId) !=
             readyPlacements.end();
  }
  return false;
}

VideoAdSdk& VideoAdNetwork(Engine& engine) {
  return AdSandbox::Of(engine).video();
}

DisplayAdSdk& DisplayAdNetwork(Engine& engine) {
  return AdSandbox::Of(engine).display();
}

AdSandboxSettings& AdSettings(Engine& engine) {
  return AdSandbox::Of(engine).settings();
}

}  // namespace engine
