// Reads a QR picture back as a phone's camera would: the picture scaled up (a few pixels a
// module) into a PNG, decoded by zbarimg (zbar-tools), started with an argument vector.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "platform/ui.h"

namespace test_support {

// Writes `picture` to a PNG, each of its pixels drawn as scale x scale.
inline bool WritePicturePng(const engine::Picture& picture, int scale,
                            const std::filesystem::path& png) {
  const int w = picture.width * scale, h = picture.height * scale;
  std::vector<unsigned char> px(static_cast<size_t>(w) * static_cast<size_t>(h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      px[static_cast<size_t>(y * w + x)] =
          picture.grey[static_cast<size_t>((y / scale) * picture.width + x / scale)];
  return stbi_write_png(png.c_str(), w, h, 1, px.data(), w) != 0;
}

// What zbarimg reads from the image file, or nothing when it finds no code.
inline std::optional<std::string> ZbarRead(const std::filesystem::path& image) {
  int out[2];
  if (pipe(out) != 0) return std::nullopt;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    // zbarimg's complaints about a missing system bus are no part of what it read.
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, 2);
    close(out[0]);
    close(out[1]);
    const std::string path = image.string();
    execlp("zbarimg", "zbarimg", "--quiet", "--raw", "-Sbinary", path.c_str(),
           static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  std::string text;
  char buf[4096];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;)
    text.append(buf, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return text;
}

// The picture's text as zbarimg reads it from a PNG in `dir`.
inline std::optional<std::string> ReadQr(const engine::Picture& picture,
                                         const std::filesystem::path& dir) {
  const std::filesystem::path png = dir / "qr.png";
  if (!WritePicturePng(picture, 4, png)) return std::nullopt;
  return ZbarRead(png);
}

}  // namespace test_support
