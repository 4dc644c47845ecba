// The page has no QR encoder yet: no matrix, and the EXPORT screen shows no QR button.
#include "platform/qr_code.h"

namespace engine {

QrMatrix EncodeQr(std::string_view) {
  return {};
}

}  // namespace engine
