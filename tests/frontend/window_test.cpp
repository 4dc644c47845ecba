// The real game in a window: screenshots under a virtual display show the scene with its HUD,
// and without any display the game says how to run and exits with code 3.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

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

TEST(Window, WithoutADisplayItSaysToRunHeadless) {
  ASSERT_FALSE(Binary().empty()) << "DIGSITE_BIN is not set";
  const fs::path dir = TempDir("nodisplay");
  const auto r =
      testproc::Run({Binary(), "--start-scene", "GamePlay", "--profile", dir.string()},
                    {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}, {NoLeakChecks()}, 60);
  EXPECT_EQ(r.exit_code, 3) << r.output;
  EXPECT_NE(r.output.find("--headless"), std::string::npos) << r.output;
  fs::remove_all(dir);
}

}  // namespace
