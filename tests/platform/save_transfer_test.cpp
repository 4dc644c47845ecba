// The transfer code: every value comes back bit for bit, and a code that is damaged anywhere,
// cut short at any length, of a newer format or holding what no store can hold is refused with
// a reason and nothing to apply.
#include "platform/save_transfer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "platform/save_format.h"

namespace engine {
namespace {

// The valid image the other tests start from. It carries the current format, which the decoder
// accepts, so a refusal in a test comes from what that test changed.
SaveImage Sample() {
  SaveImage image;
  image.format = kSaveFormat;
  image.game_version = std::string(kGameVersion);
  image.made_at = 1798968000;
  // Keys stand in strictly ascending byte order ('_' before 'a', "House1" before "House12"), and a
  // new one must keep it: the decoder refuses keys out of order. The numbers sit at the edges of
  // what fits: the smallest and largest 32-bit int, the largest float and the smallest denormal,
  // and -0.01f, which has no exact binary form and so shows up any rounding through decimal text.
  image.values = {
      {"_coinsTotal", false, static_cast<double>(1234567.875f)},
      {"_levelNo", true, 655},
      {"a", true, static_cast<double>(std::numeric_limits<std::int32_t>::min())},
      {"b", true, static_cast<double>(std::numeric_limits<std::int32_t>::max())},
      {"max", false, static_cast<double>(std::numeric_limits<float>::max())},
      {"negative", false, -0.01f},
      {"tiny", false, static_cast<double>(std::numeric_limits<float>::denorm_min())},
      {"totalPartsHaveBuildHouse1", true, 40},
      {"totalPartsHaveBuildHouse12", true, 0},
      {"totalPartsHaveBuildTower", true, -3},
  };
  return image;
}

TEST(TransferCode, CarriesEveryValueBitForBitAndReadsThroughLineBreaks) {
  // The second image has no values, no version text and time 0: an empty save is still a valid
  // code.
  for (const SaveImage& image : {Sample(), SaveImage{kSaveFormat, "", 0, {}}}) {
    const std::string code = EncodeTransferCode(image);
    // Searching backwards from position 0 can match only at the start, so this checks the prefix.
    EXPECT_EQ(code.rfind("DS" + std::to_string(kSaveFormat) + "-", 0), 0u) << code;
    // The second text is broken after ten characters, with a newline and two spaces there and a
    // CRLF at the end, as a pasted message may be.
    for (const std::string& text : {code, code.substr(0, 10) + "\n  " + code.substr(10) + "\r\n"}) {
      const DecodedCode back = DecodeTransferCode(text);
      ASSERT_TRUE(back.ok) << back.why;
      EXPECT_EQ(back.image.values, image.values);
      EXPECT_EQ(back.image.game_version, image.game_version);
      EXPECT_EQ(back.image.made_at, image.made_at);
      EXPECT_EQ(back.image.format, kSaveFormat);
    }
  }
}

// Every shorter code and every code with one character changed is refused; the one exception
// is a change in the last character's unused bits, which reads as the same values.
TEST(TransferCode, DamageAnywhereAndCutsAtAnyLengthAreRefused) {
  const SaveImage image = Sample();
  const std::string code = EncodeTransferCode(image);
  // Stops one short of the full length, since the whole code is valid; n = 0 tries the empty text.
  for (std::size_t n = 0; n < code.size(); ++n) {
    const DecodedCode cut = DecodeTransferCode(code.substr(0, n));
    EXPECT_FALSE(cut.ok) << "cut at " << n;
    EXPECT_FALSE(cut.why.empty());
    EXPECT_TRUE(cut.image.values.empty());
  }
  for (std::size_t n = 0; n < code.size(); ++n) {
    for (const char c : {'A', 'z', '-', '_', '0', '*'}) {
      // The same character again would be no damage, and the code would rightly be accepted.
      if (code[n] == c) continue;
      std::string damaged = code;
      damaged[n] = c;
      const DecodedCode back = DecodeTransferCode(damaged);
      if (back.ok) {
        EXPECT_EQ(n, code.size() - 1) << "changed at " << n << " to " << c;
        EXPECT_EQ(back.image.values, image.values);
      } else {
        EXPECT_FALSE(back.why.empty());
      }
    }
  }
}

TEST(TransferCode, FutureFormatsAndValuesNoStoreHoldsAreRefusedWithTheReason) {
  // Only the values differ from the sample, so they alone can cause the refusal. The encoder has
  // to write them unchecked for the decoder to meet them.
  auto with = [](std::vector<PrefStore::Entry> values) {
    SaveImage image = Sample();
    image.values = std::move(values);
    return EncodeTransferCode(image);
  };
  const std::string good = EncodeTransferCode(Sample());
  // For format 1, substr(3) cuts "DS1" and keeps the dash, so a new number can go in front; this
  // holds while the format has one digit. Each `says` is a fragment of the expected reason.
  const struct {
    const char* name;
    std::string code;
    const char* says;
  } kCases[] = {
      {"a newer format", "DS" + std::to_string(kSaveFormat + 1) + good.substr(3), "newer Dig Site"},
      {"format 0", "DS0" + good.substr(3), "not a Dig Site transfer code"},
      {"no prefix", good.substr(4), "not a Dig Site transfer code"},
      {"NaN", with({{"k", false, std::nan("")}}), "no finite 32-bit number"},
      {"infinity", with({{"k", false, INFINITY}}), "no finite 32-bit number"},
      {"a key twice", with({{"k", true, 1}, {"k", true, 2}}), "twice"},
      {"keys out of order", with({{"z", true, 1}, {"a", true, 2}}), "twice"},
      {"a control byte in a key", with({{"a\nb", true, 1}}), "character"},
      {"an empty key", with({{"", true, 1}}), "key of no or too many"},
      {"a key too long", with({{std::string(kMaxTransferKeyBytes + 1, 'k'), true, 1}}), "too many"},
      {"an int past 32 bits", with({{"k", true, 4294967296.0}}), "32-bit integer"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const DecodedCode back = DecodeTransferCode(c.code);
    EXPECT_FALSE(back.ok);
    EXPECT_NE(back.why.find(c.says), std::string::npos) << back.why;
    EXPECT_TRUE(back.image.values.empty());
  }
}

}  // namespace
}  // namespace engine
