// The real game in a window: screenshots under a virtual display show the scene with its HUD,
// and without any display the game says how to run and exits with code 3.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include "process.h"

namespace {

namespace fs = std::filesystem;

// The child's sanitizer, when it has one, leaves out leak checks: the display and sound
// libraries keep a few allocations for the life of the process.
std::string NoLeakChecks() {
  const char* a = std::getenv("ASAN_OPTIONS");
  return std::string("ASAN_OPTIONS=") + (a && *a ? std::string(a) + ":" : "") + "detect_leaks=0";
}

std::string Binary() {
  const char* bin = std::getenv("DIGSITE_BIN");
  return bin ? bin : "";
}

fs::path TempDir(const std::string& name) {
  const fs::path dir =
      fs::temp_directory_path() / ("digsite-window-test-" + std::to_string(getpid())) / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

struct Image {
  int w = 0, h = 0;
  std::vector<unsigned char> px;  // RGB
  // Mean colour of the rows between the two fractions of the height.
  std::array<double, 3> Mean(double from, double to) const {
    std::array<double, 3> sum{};
    long n = 0;
    for (int y = static_cast<int>(from * h); y < static_cast<int>(to * h); ++y)
      for (int x = 0; x < w; ++x) {
        for (int c = 0; c < 3; ++c)
          sum[static_cast<size_t>(c)] += px[static_cast<size_t>((y * w + x) * 3 + c)];
        ++n;
      }
    for (auto& s : sum) s /= std::max(1L, n);
    return sum;
  }
  int DistinctColours() const {
    std::vector<bool> seen(1 << 15);
    int n = 0;
    for (size_t i = 0; i + 2 < px.size(); i += 3) {
      const int key = (px[i] >> 3) << 10 | (px[i + 1] >> 3) << 5 | (px[i + 2] >> 3);
      if (!seen[static_cast<size_t>(key)]) {
        seen[static_cast<size_t>(key)] = true;
        ++n;
      }
    }
    return n;
  }
};

double Distance(const std::array<double, 3>& a, const std::array<double, 3>& b) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                   (a[2] - b[2]) * (a[2] - b[2]));
}

TEST(Window, ScreenshotsShowTheSceneAndTheHud) {
  if (!testproc::OnPath("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed (Debian: xvfb)";
  ASSERT_FALSE(Binary().empty()) << "DIGSITE_BIN is not set";
  for (double at : {3.0, 12.0}) {
    SCOPED_TRACE("at " + std::to_string(at) + " s");
    const fs::path dir = TempDir("shot" + std::to_string(static_cast<int>(at)));
    const fs::path png = dir / "frame.png";
    const auto r =
        testproc::Run({"xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", Binary(), "--screenshot",
                       png.string(), "--at", std::to_string(at), "--start-scene", "GamePlay",
                       "--profile", (dir / "profile").string()},
                      {}, {"LIBGL_ALWAYS_SOFTWARE=1", NoLeakChecks()}, 240);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    Image img;
    int channels = 0;
    unsigned char* data = stbi_load(png.c_str(), &img.w, &img.h, &channels, 3);
    ASSERT_NE(data, nullptr) << "no PNG at " << png;
    img.px.assign(data, data + static_cast<size_t>(img.w * img.h * 3));
    stbi_image_free(data);
    EXPECT_EQ(img.w, 540);
    EXPECT_EQ(img.h, 960);
    // A real picture, not a cleared screen.
    EXPECT_GT(img.DistinctColours(), 100);
    // The top bar and the upgrade buttons stand apart from the world in the middle.
    const auto top = img.Mean(0.0, 0.08);
    const auto middle = img.Mean(0.45, 0.6);
    const auto bottom = img.Mean(0.86, 0.95);
    EXPECT_GT(Distance(top, middle), 40) << "top bar looks like the world";
    EXPECT_GT(Distance(bottom, middle), 40) << "buttons look like the world";
    fs::remove_all(dir);
  }
}

// A profile at level 1, as after choosing the first level.
void SeedLevelOne(const fs::path& profile) {
  fs::create_directories(profile);
  const auto r = testproc::Run(
      {"sqlite3", (profile / "prefs.sqlite3").string(),
       "CREATE TABLE prefs(key TEXT PRIMARY KEY, type TEXT NOT NULL CHECK (type IN "
       "('int','float')), value NOT NULL); INSERT INTO prefs VALUES('_Level','int',1);"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
}

// A run of the game from a fresh level-1 profile up to `at`, returning its UI dump.
nlohmann::json DumpAt(const fs::path& dir, double at, std::vector<std::string> extra = {},
                      bool window = false) {
  fs::remove_all(dir);
  SeedLevelOne(dir / "profile");
  const fs::path file = dir / "ui.json";
  std::vector<std::string> args;
  if (window) args = {"xvfb-run", "-a", "-s", "-screen 0 1280x1024x24"};
  args.insert(args.end(),
              {Binary(), "--start-scene", "GamePlay", "--profile", (dir / "profile").string(),
               "--size", "540x960", "--ui-dump", file.string(), "--at", std::to_string(at)});
  if (!window) args.push_back("--headless");
  args.insert(args.end(), extra.begin(), extra.end());
  const auto r = testproc::Run(args, {}, {"LIBGL_ALWAYS_SOFTWARE=1", NoLeakChecks()}, 240);
  EXPECT_EQ(r.exit_code, 0) << r.output;
  std::ifstream in(file);
  return in ? nlohmann::json::parse(in, nullptr, false) : nlohmann::json();
}

bool DialogOpen(const nlohmann::json& dump, const std::string& name) {
  for (const auto& d : dump["dialogs"])
    if (d["name"] == name) return true;
  return false;
}

const nlohmann::json* Element(const nlohmann::json& dump, const std::string& name) {
  for (const auto& e : dump["elements"])
    if (e["name"] == name) return &e;
  return nullptr;
}

// The reward panel opens at 55 s; some seconds later the finished building opens its dialog.
// A click on CLAIM in that very frame is the player's claim: it pays, and play stays.
TEST(Window, ClaimClickedAsTheBuildingDialogOpensPaysAndPlayStays) {
  if (!testproc::OnPath("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed (Debian: xvfb)";
  if (!testproc::OnPath("sqlite3")) GTEST_SKIP() << "sqlite3 is not installed";
  ASSERT_FALSE(Binary().empty()) << "DIGSITE_BIN is not set";
  const fs::path dir = TempDir("claim");
  // The frame the building dialog opens in, found headless: seconds first, then frames.
  double opens = 0;
  for (double t = 56; t <= 90 && opens == 0; t += 1)
    if (DialogOpen(DumpAt(dir, t), "dialLevelComplete")) opens = t;
  ASSERT_GT(opens, 0) << "the building of level 1 was not finished by 90 s";
  double lo = opens - 1;
  while (opens - lo > 1.5 / 60) {
    const double mid = (lo + opens) / 2;
    (DialogOpen(DumpAt(dir, mid), "dialLevelComplete") ? opens : lo) = mid;
  }
  const nlohmann::json before = DumpAt(dir, opens);
  ASSERT_TRUE(DialogOpen(before, "pnLevelComplete")) << "the reward panel is not open then";
  const nlohmann::json* claim = Element(before, "BtnClaim");
  ASSERT_NE(claim, nullptr) << before.dump(1);
  const auto& r = (*claim)["rect"];
  const double x = r["x"].get<double>() + r["w"].get<double>() / 2;
  const double y = r["y"].get<double>() + r["h"].get<double>() / 2;
  const std::string tap = std::to_string(x) + "," + std::to_string(y) + "@" + std::to_string(opens);

  const nlohmann::json without = DumpAt(dir, opens + 1);
  const nlohmann::json after = DumpAt(dir, opens + 1, {"--tap", tap}, true);
  ASSERT_FALSE(after.is_null());
  EXPECT_EQ(after["scene"], "GamePlay");
  EXPECT_FALSE(DialogOpen(after, "pnLevelComplete")) << "the claim did not close the panel";
  EXPECT_TRUE(DialogOpen(after, "dialLevelComplete"));
  const auto text = [](const nlohmann::json& d, const char* name) {
    const nlohmann::json* e = Element(d, name);
    return e ? (*e)["text"].get<std::string>() : std::string();
  };
  EXPECT_EQ(text(after, "LevelText"), "Level No. 2");
  // Paid: the first level's reward is 1.5 coins over the same run without the click.
  const auto coins = [&](const nlohmann::json& d) {
    return std::stod(text(d, "CoinsText").substr(2));
  };
  EXPECT_NEAR(coins(after) - coins(without), 1.5, 0.005)
      << text(after, "CoinsText") << " vs " << text(without, "CoinsText");
  fs::remove_all(dir);
}

TEST(Window, WithoutADisplayItSaysToRunHeadless) {
  ASSERT_FALSE(Binary().empty()) << "DIGSITE_BIN is not set";
  const fs::path dir = TempDir("nodisplay");
  // No display named, or one named that nothing answers at (an X display number nobody serves,
  // a Wayland socket that is not there): each is said as it is.
  const struct {
    const char* set;
    const char* says;
  } kCases[] = {
      {nullptr, "DISPLAY and WAYLAND_DISPLAY are not set"},
      {"DISPLAY=:77", "the display DISPLAY=:77 cannot be reached"},
      {"WAYLAND_DISPLAY=digsite-no-such-socket",
       "the display WAYLAND_DISPLAY=digsite-no-such-socket cannot be reached"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.says);
    std::vector<std::string> set{NoLeakChecks()};
    if (c.set) set.emplace_back(c.set);
    const auto r = testproc::Run({Binary(), "--start-scene", "GamePlay", "--profile", dir.string()},
                                 {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}, set, 60);
    EXPECT_EQ(r.exit_code, 3) << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("--headless"), std::string::npos) << r.output;
  }
  fs::remove_all(dir);
}

}  // namespace
