// The transfer code's QR picture: the module matrix from a QR encoder (libqrencode on the desktop,
// the npm package qrcode-generator in the page), and the picture the EXPORT screen draws.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/ui.h"

namespace engine {

struct QrMatrix {
  int size = 0;               // modules a side; 0 when the text could not be encoded
  std::vector<uint8_t> dark;  // size * size, row by row from the top, 1 for a dark module
};

// Encodes the text in byte mode at error correction level M (L when M cannot hold it).
QrMatrix EncodeQr(std::string_view text);

// Modules around the matrix kept white so that a reader finds the code.
inline constexpr int kQrQuietZone = 4;

// The matrix as a picture, one pixel a module, with the white quiet zone around it; empty for an
// empty matrix.
Picture QrPicture(const QrMatrix& matrix);

}  // namespace engine
