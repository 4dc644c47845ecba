// The QR encoder and its picture: what a camera reads back from the picture is the text, for a
// fresh town's code, a late town's (about 1600 characters) and one too long even for level M;
// the quiet zone is white; a text too long for any QR code gives no matrix.
#include <gtest/gtest.h>

#include <string>

#include "platform/qr_code.h"
#include "support/qr_read.h"
#include "support/temp_folder.h"

namespace {

// Transfer-code-like text of n characters (letters, digits and the code's punctuation).
std::string CodeLike(size_t n) {
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_.:";
  std::string s;
  for (size_t i = 0; i < n; ++i) s += alphabet[(i * 7 + i / 3) % alphabet.size()];
  return s;
}

TEST(QrCode, TheCameraReadsTheTextBack) {
  test_support::TempFolder dir("qr-code-test");
  for (const size_t n : {size_t{1}, size_t{220}, size_t{1600}, size_t{2600}}) {
    SCOPED_TRACE(n);
    const std::string text = CodeLike(n);
    const engine::QrMatrix m = engine::EncodeQr(text);
    ASSERT_GT(m.size, 0);
    ASSERT_EQ(m.dark.size(), static_cast<size_t>(m.size * m.size));
    const engine::Picture p = engine::QrPicture(m);
    ASSERT_EQ(p.width, m.size + 2 * engine::kQrQuietZone);
    ASSERT_EQ(p.height, p.width);
    for (int k = 0; k < p.width; ++k)
      for (const int at : {k, (p.height - 1) * p.width + k, k * p.width, k * p.width + p.width - 1})
        ASSERT_EQ(p.grey[static_cast<size_t>(at)], 255) << "the quiet zone is white";
    const auto read = test_support::ReadQr(p, dir.path());
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, text);
  }
}

TEST(QrCode, NothingForTooLongOrEmpty) {
  EXPECT_EQ(engine::EncodeQr(CodeLike(3100)).size, 0);
  EXPECT_EQ(engine::EncodeQr("").size, 0);
  EXPECT_EQ(engine::QrPicture({}).width, 0);
}

}  // namespace
