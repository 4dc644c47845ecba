// Benchmarks for the preference store: the per-frame path (a piece of work paid: its values written
// and read back) and one save of a typical batch of changed keys to a real file.
#include "platform/prefs.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include <vector>
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// The values the game writes when a piece of work is paid.
constexpr const char* kWorkInts[] = {"_levelNo", "_speedLvl", "_diggerLvl"};
constexpr const char* kWorkFloats[] = {
    "_coinsTotal",   "_diamondsTotal",          "_speedCoins", "_diggerWorkerCoins",
    "_earningCoins", "_rateOfCurrentWorkDoing", "_earningLvl", "_timeToCompleteLevel"};

void BM_WorkPayment(benchmark::State& state) {
  test_support::TempFolder dir("prefs-bench");
  engine::Log log;
  engine::PrefStore store(log);
  if (!store.Open(dir.path() / "prefs.sqlite3")) state.SkipWithError("cannot open the store");
  int counter = 0;
  float coins = 0.0f;
  for (auto _ : state) {
    ++counter;
    coins += 0.25f;
    for (const char* key : kWorkInts) store.SetInt(key, counter);
    for (const char* key : kWorkFloats) store.SetFloat(key, coins);
    int ints = 0;
    float floats = 0.0f;
    for (const char* key : kWorkInts) ints += store.GetInt(key);
    for (const char* key : kWorkFloats) floats += store.GetFloat(key);
    benchmark::DoNotOptimize(ints);
    benchmark::DoNotOptimize(floats);
  }
}
BENCHMARK(BM_WorkPayment);

void BM_Flush20(benchmark::State& state) {
  test_support::TempFolder dir("prefs-bench");
  engine::Log log;
  engine::PrefStore store(log);
  if (!store.Open(dir.path() / "prefs.sqlite3")) state.SkipWithError("cannot open the store");
  std::vector<std::string> keys;
  for (int n = 0; n < 20; ++n) keys.push_back("_key" + std::to_string(n));
  int counter = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ++counter;
    for (std::size_t n = 0; n < keys.size(); ++n) {
      if (n % 2 == 0) {
        store.SetInt(keys[n], counter);
      } else {
        store.SetFloat(keys[n], static_cast<float>(counter) * 0.5f);
      }
    }
    state.ResumeTiming();
    if (!store.Flush()) state.SkipWithError("flush failed");
  }
}
BENCHMARK(BM_Flush20);

}  // namespace
