// Number texts of the HUD: the short amount form of prices and rewards, the seven-digit general
// form, and the balance in the device's number format. Rounding is half away from zero on the
// float's exact value, so exact ties (1250, 0.125) are the cases that catch a wrong rounding.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "platform/number_format.h"
#include "progress/economy.h"

namespace {

// Restores the default separator whatever a test sets.
struct SeparatorGuard {
  ~SeparatorGuard() { engine::SetDecimalSeparator("."); }
};

TEST(ToKMB, ShortFormsOfAmounts) {
  struct Case {
    float value;
    const char* text;
  };
  const Case cases[] = {
      // Unscaled, seven significant digits.
      {36, "36"},
      {0.1f, "0.1"},
      {0, "0"},
      {1.5f, "1.5"},
      {999, "999"},
      {-999, "-999"},
      {176.0f / 6, "29.33333"},
      {176.0f / 6 + 176.0f / 6, "58.66667"},
      {0.1150515f, "0.1150515"},
      // Thousands: one optional decimal.
      {999.5f, "1K"},
      {-999.5f, "-1K"},
      {1000, "1K"},
      {1500, "1.5K"},
      {1250, "1.3K"},  // exact tie goes away from zero
      {1050, "1.1K"},
      {-2500, "-2.5K"},
      {999999, "1000K"},
      // Millions: two optional decimals.
      {1000000, "1M"},
      {-1000000, "-1M"},
      {1500000, "1.5M"},
      {1234567, "1.23M"},
      {1255000, "1.26M"},  // exact tie
      {1000000000, "1000M"},
      // Billions: three optional decimals.
      {2500000000.0f, "2.5B"},
      {-2500000000.0f, "-2.5B"},
      {1000000064.0f, "1B"},  // the next float above 10^9
  };
  for (const Case& c : cases) EXPECT_EQ(Economy::ToKMB(c.value), c.text) << c.value;
}

// The game's own short form: cents below a thousand, then three significant digits with at
// most two decimals and a suffix, up to the largest float; a rounding that reaches a thousand
// moves to the next suffix.
TEST(NumberFormat, ShortFormReadsInAFewCharacters) {
  struct Case {
    float value;
    const char* text;
  };
  const Case cases[] = {
      {0, "0.00"},
      {0.1f, "0.10"},
      {729.9658f, "729.97"},
      {-729.9658f, "-729.97"},
      {0.125f, "0.13"},  // an exact tie goes away from zero
      {-0.001f, "0.00"},
      {999.99f, "999.99"},
      {999.996f, "1K"},
      {1000, "1K"},
      {1500, "1.5K"},
      {12345, "12.3K"},
      {123456, "123K"},
      {999500, "1M"},
      {4560000, "4.56M"},
      {-4560000, "-4.56M"},
      {1e9f, "1B"},
      {2.5e12f, "2.5T"},
      {1e15f, "1Qa"},
      {1e33f, "1Dc"},
      {1e36f, "1Ud"},
      {1e38f, "100Ud"},
      {std::numeric_limits<float>::max(), "340Ud"},
      {std::numeric_limits<float>::infinity(), "Infinity"},
  };
  for (const Case& c : cases) EXPECT_EQ(engine::FormatShort(c.value), c.text) << c.value;
}

TEST(NumberFormat, GeneralFormKeepsSevenSignificantDigits) {
  struct Case {
    float value;
    const char* text;
  };
  const Case cases[] = {
      {100.03125f, "100.0313"},  // an exact tie at the eighth digit
      {-100.03125f, "-100.0313"},
      {0.0001f, "0.0001"},
      {1234567, "1234567"},
      {999999.9375f, "999999.9"},
      {10000000, "1E+07"},
      {12345678, "1.234568E+07"},
      {0.00001f, "1E-05"},
      {-0.0f, "0"},
      {std::numeric_limits<float>::quiet_NaN(), "NaN"},
      {-std::numeric_limits<float>::infinity(), "-Infinity"},
  };
  for (const Case& c : cases) EXPECT_EQ(engine::FormatGeneral(c.value), c.text) << c.value;
}

TEST(NumberFormat, FixedDecimalsUseTheCurrentSeparator) {
  SeparatorGuard guard;
  struct Case {
    const char* separator;
    float value;
    int decimals;
    const char* text;
  };
  const Case cases[] = {
      {".", 12.5f, 2, "12.50"},    {".", 0, 2, "0.00"},
      {".", 0.125f, 2, "0.13"},                                // exact tie
      {".", -0.125f, 2, "-0.13"},  {".", -0.001f, 2, "0.00"},  // no minus sign on a zero
      {".", 1.005f, 2, "1.00"},                                // the float lies just below the tie
      {".", 0.995f, 2, "1.00"},                                // and this one just above it
      {".", 99.996f, 2, "100.00"}, {".", 1234567, 2, "1234567.00"},
      {".", 2.5f, 0, "3"},         {",", 12.5f, 2, "12,50"},
  };
  for (const Case& c : cases) {
    engine::SetDecimalSeparator(c.separator);
    EXPECT_EQ(engine::FormatFixed(c.value, c.decimals), c.text) << c.value;
  }
  EXPECT_EQ(engine::FormatInt(-42), "-42");
}

// The fast integer expansion gives exactly printf's digits wherever it answers, and it answers
// for every float the HUD could show: ties, the smallest and largest it takes, subnormals and
// 400,000 random bit patterns.
TEST(NumberFormat, IntegerExpansionMatchesPrintfDigitForDigit) {
  using engine::detail::ExactDigits;
  int answered = 0, in_range = 0, in_range_answered = 0;
  auto check = [&](float v) {
    if (!std::isfinite(v) || v == 0) return;
    ExactDigits fast;
    const bool ok = engine::detail::ExactByIntegers(v, fast);
    const bool shown = std::fabs(v) >= 1e-6f && std::fabs(v) <= 1e30f;
    in_range += shown;
    if (!ok) return;
    ++answered;
    in_range_answered += shown;
    ASSERT_EQ(fast, engine::detail::ExactByPrintf(v)) << "bits of " << v;
  };
  for (float v : {0.125f, -0.125f, 1250.0f, 0.5f, 1.5f, 2.5f, 1.0f, 10.0f, 1e-6f, 3.0e30f,
                  std::numeric_limits<float>::max(), std::numeric_limits<float>::min(),
                  std::numeric_limits<float>::denorm_min(), 16777216.0f, 16777217.0f, 0.1f,
                  123456.789f, -987654.3f})
    check(v);
  std::mt19937 rng(11);
  for (int i = 0; i < 400000 && !HasFatalFailure(); ++i) {
    const uint32_t bits = rng();
    float v;
    std::memcpy(&v, &bits, sizeof v);
    check(v);
  }
  EXPECT_GT(answered, 0);
  EXPECT_EQ(in_range_answered, in_range) << "every float from 1e-6 to 1e30 takes the fast way";
}

}  // namespace
