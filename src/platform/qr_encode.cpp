// The desktop's QR encoder: libqrencode.
#include <qrencode.h>

#include <memory>
#include <string>

#include "platform/qr_code.h"

namespace engine {

namespace {

QrMatrix Encode(const std::string& text, QRecLevel level) {
  QrMatrix m;
  std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
      QRcode_encodeData(static_cast<int>(text.size()),
                        reinterpret_cast<const unsigned char*>(text.data()), 0, level),
      &QRcode_free);
  if (!code) return m;
  m.size = code->width;
  m.dark.resize(static_cast<size_t>(m.size) * static_cast<size_t>(m.size));
  // libqrencode's low bit of each byte is the module's colour.
  for (size_t i = 0; i < m.dark.size(); ++i) m.dark[i] = code->data[i] & 1;
  return m;
}

}  // namespace

QrMatrix EncodeQr(std::string_view text) {
  if (text.empty()) return {};
  const std::string s(text);
  QrMatrix m = Encode(s, QR_ECLEVEL_M);
  if (m.size == 0) m = Encode(s, QR_ECLEVEL_L);
  return m;
}

}  // namespace engine
