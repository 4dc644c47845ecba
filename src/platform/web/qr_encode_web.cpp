// The page's QR encoder: the npm package qrcode-generator (web/site/index.html loads it before the
// game), in byte mode at level M, L when M cannot hold the text, as the desktop's libqrencode.
#include <emscripten.h>

#include <cstdlib>
#include <string>

#include "platform/qr_code.h"

namespace {

// Encodes `text` and returns the modules a side (0 when it cannot), with the matrix row by row
// (1 for dark) in a buffer from malloc at *out that the caller frees.
// clang-format off
EM_JS(int, js_encode_qr, (const char* text, unsigned char** out), {
  if (typeof qrcode !== "function") return 0;
  const data = UTF8ToString(text);
  for (const level of ["M", "L"]) {
    let qr;
    try {
      qr = qrcode(0, level);
      qr.addData(data, "Byte");
      qr.make();
    } catch (e) {
      continue;  // too long for this level
    }
    const n = qr.getModuleCount();
    const buf = _malloc(n * n);
    for (let r = 0; r < n; ++r)
      for (let c = 0; c < n; ++c) HEAPU8[buf + r * n + c] = qr.isDark(r, c) ? 1 : 0;
    HEAPU32[out >> 2] = buf;
    return n;
  }
  return 0;
});
// clang-format on

}  // namespace

namespace engine {

QrMatrix EncodeQr(std::string_view text) {
  QrMatrix m;
  if (text.empty()) return m;
  const std::string s(text);
  unsigned char* buf = nullptr;
  const int n = js_encode_qr(s.c_str(), &buf);
  if (n <= 0 || !buf) return m;
  m.size = n;
  m.dark.assign(buf, buf + static_cast<size_t>(n) * static_cast<size_t>(n));
  std::free(buf);
  return m;
}

}  // namespace engine
