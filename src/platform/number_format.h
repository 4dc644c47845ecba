// Number to text, as the HUD shows it. Two families:
//   - the device's current number format (FormatFixed, FormatInt): the process-wide decimal
//     separator, "." unless the app sets another one from the locale;
//   - the invariant format (FormatScaled, FormatGeneral): always ".", for short amounts.
// Every rounding is half away from zero on the exact value of the float, at the last digit shown.
#pragma once

#include <string>
#include <string_view>

namespace engine {

// The current decimal separator; "." by default.
const std::string& DecimalSeparator();
void SetDecimalSeparator(std::string_view separator);

// Fixed point with exactly `decimals` decimals, current separator: 12.5 with 2 gives "12.50".
std::string FormatFixed(float value, int decimals);
// A plain integer: "-42".
std::string FormatInt(int value);

// value / 10^divide_pow10 with at most `max_decimals` decimals; trailing zero decimals and a
// bare point are dropped, at least one integer digit stays: (1250, 3, 1) gives "1.3".
std::string FormatScaled(float value, int divide_pow10, int max_decimals);
// At most `significant` significant digits, trailing zeros dropped; exponent form ("1E-05",
// "1.234568E+07") only when the exponent is below -4 or not below `significant`.
std::string FormatGeneral(float value, int significant = 7);
// The game's own short form of an amount, invariant: below a thousand two decimals ("729.97"),
// from there three significant digits with at most two decimals and a suffix per thousand
// ("12.3K", "4.56M", "1B", ... "340Ud" for the largest float), so that any amount reads in a
// few characters.
std::string FormatShort(float value);

// How the player wants amounts: the game's short form (the default), every digit with thousands
// separators ("1,234,567"), or scientific ("1.23e9"). Separators follow the language.
enum class Notation { kShort, kFull, kScientific };
struct NumberStyle {
  Notation notation = Notation::kShort;
  std::string thousands = ",";
  std::string decimal = ".";
};
// An amount as the player wants it; the short form is FormatShort's. Below a thousand every
// notation shows the short form's two decimals (with the style's decimal point outside the
// short form); from there full digits are whole, scientific has three significant digits.
std::string FormatShort(float value, const NumberStyle& style);

namespace detail {
// The exact decimal expansion of a finite, non-zero float: value = 0.digits × 10^point, the
// first digit non-zero, trailing zeros dropped. The HUD formats a dozen numbers a stroke, so
// the usual way is integer arithmetic; printf's long expansion is the fallback for what does
// not fit 128 bits (below about 5e-7, or above 2e38). Both are here so tests can compare them.
struct ExactDigits {
  bool negative = false;
  std::string digits;
  int point = 0;
  bool operator==(const ExactDigits&) const = default;
};
bool ExactByIntegers(float value, ExactDigits& out);  // false when the value needs more bits
ExactDigits ExactByPrintf(float value);
}  // namespace detail

}  // namespace engine
