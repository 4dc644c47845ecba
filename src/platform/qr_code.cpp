/*
 * Turns a QR module matrix into a grey picture, dark modules black on white.
 */
#include "platform/qr_code.h"

namespace engine {

Picture QrPicture(const QrMatrix& matrix) {
  Picture p;
  if (matrix.size <= 0) return p;
  p.width = p.height = matrix.size + 2 * kQrQuietZone;
  // With 21 modules a side the picture is 21 + 2 * 4 = 29 pixels wide.
  p.grey.assign(static_cast<size_t>(p.width) * static_cast<size_t>(p.height), 255);
  for (int y = 0; y < matrix.size; ++y)
    for (int x = 0; x < matrix.size; ++x)
      if (matrix.dark[static_cast<size_t>(y * matrix.size + x)])
        p.grey[static_cast<size_t>((y + kQrQuietZone) * p.width + x + kQrQuietZone)] = 0;
  return p;
}

}  // namespace engine
