// The short game the store fuzz targets play after filling the store: the same frame, bot and
// write-behind order as the headless game.
#include "play.h"

#include <unistd.h>

#include "app/bot.h"
#include "content/buildings.h"
#include "content/scenes.h"
#include "platform/engine.h"
#include "platform/prefs.h"
#include "progress/keys.h"

namespace fuzz {

namespace fs = std::filesystem;

fs::path FreshStoreFile() {
  // Worked out once per process. The process id in the name keeps fuzzers running side by side
  // from emptying each other's folder.
  static const fs::path dir =
      fs::temp_directory_path() / ("digsite-fuzz-" + std::to_string(::getpid()));
  std::error_code ec;
  // The whole folder goes, not just the store file, so a write-ahead log left by the previous
  // input cannot be read into the next one. Errors land in ec and do not throw.
  fs::remove_all(dir, ec);
  fs::create_directories(dir, ec);
  return dir / "prefs.sqlite3";
}

const std::vector<std::string>& KnownKeys() {
  // Built on the first call and then shared. The order matters: "#N" in the store values target is
  // an index into this list, so reordering it or inserting a key changes what existing inputs
  // mean.
  static const std::vector<std::string> keys = [] {
    std::vector<std::string> k;
    for (std::string_view key : {keys::kCurrentDigArea,
                                 keys::kCurrentDigTargets,
                                 keys::kDiggerManCount,
                                 keys::kDiggerManSpeed,
                                 keys::kBulldozerCount,
                                 keys::kBulldozerSpeed,
                                 keys::kLevelNo,
                                 keys::kCoinsTotal,
                                 keys::kDiamondsTotal,
                                 keys::kSpeedCoins,
                                 keys::kDiggerWorkerCoins,
                                 keys::kEarningCoins,
                                 keys::kRateOfCurrentWorkDoing,
                                 keys::kSpeedLvl,
                                 keys::kDiggerLvl,
                                 keys::kEarningLvl,
                                 keys::kTimeToCompleteLevel,
                                 keys::kOncePrefs,
                                 keys::kCurrentBuilding,
                                 keys::kRemoveAds,
                                 keys::kPrivacy,
                                 keys::kSound,
                                 keys::kLevel,
                                 keys::kLevelUnlock,
                                 keys::kScore})
      k.emplace_back(key);
    for (int i = 0; i < content::kBuildingCount; ++i)
      k.push_back(keys::TotalPartsHaveBuild(content::Design(i).name));
    return k;
  }();
  return keys;
}

void PlayOn(const fs::path& file, int frames) {
  engine::Engine e;
  e.prefs().Open(file);
  e.set_fixed_step(1.0 / 60.0);
  // Set before the first LoadScene, so that the hook is in place for every scene change of the
  // run.
  e.set_on_scene_change([&e] { e.prefs().Flush(); });
  content::RegisterScenes(e);
  e.LoadScene("GamePlay");
  app::Bot bot(app::BotMode::kGreedy);
  // The bot acts on the state the step has just produced, and the store ticks last, so it sees the
  // writes of both. A quit request ends the run before `frames` is reached.
  for (int i = 0; i < frames && !e.app().quitRequested(); ++i) {
    e.Step();
    bot.Tick(e);
    e.prefs().Tick(e.time().unscaledTime());
  }
  // Changes that Tick was still holding back are written before the engine goes.
  e.prefs().Flush();
}

}  // namespace fuzz
