// Number to text: every format works on the exact decimal expansion of the float, so rounding
// half away from zero is decided by one digit and never by binary noise.
#include "platform/number_format.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace engine {

namespace {

std::string& Separator() {
  static std::string separator = ".";
  return separator;
}

// value = 0.d0 d1 d2 ... × 10^point, i.e. `point` digits stand before the decimal point.
struct Decimal {
  bool negative = false;
  std::string digits;
  int point = 0;

  bool IsZero() const { return digits.find_first_not_of('0') == std::string::npos; }

  // The digit at position i counted from the first digit (zero outside the digits).
  char At(int i) const {
    return i >= 0 && i < static_cast<int>(digits.size()) ? digits[static_cast<size_t>(i)] : '0';
  }

  // Keeps the first `keep` digits, rounding half away from zero on the first digit dropped.
  void Round(int keep) {
    if (keep >= static_cast<int>(digits.size())) return;
    if (keep < 0) {
      digits.clear();
      return;
    }
    const bool up = digits[static_cast<size_t>(keep)] >= '5';
    digits.resize(static_cast<size_t>(keep));
    if (!up) return;
    int i = keep - 1;
    for (; i >= 0; --i) {
      char& d = digits[static_cast<size_t>(i)];
      if (d != '9') {
        ++d;
        break;
      }
      d = '0';
    }
    if (i < 0) {  // carried past the first digit: 999 -> 1000
      digits.insert(digits.begin(), '1');
      ++point;
    }
  }

  // Fixed point: the integer digits (at least "0"), then up to `max_decimals` decimals of which
  // trailing zeros beyond `min_decimals` are dropped.
  std::string Fixed(int min_decimals, int max_decimals, std::string_view separator) const {
    std::string out;
    if (negative && !IsZero()) out += '-';
    if (point <= 0) {
      out += '0';
    } else {
      for (int i = 0; i < point; ++i) out += At(i);
    }
    std::string fraction;
    for (int i = 0; i < max_decimals; ++i) fraction += At(point + i);
    while (static_cast<int>(fraction.size()) > min_decimals && fraction.back() == '0')
      fraction.pop_back();
    if (!fraction.empty()) {
      out += separator;
      out += fraction;
    }
    return out;
  }
};

Decimal Exact(float value) {
  detail::ExactDigits x;
  if (value == 0) {
    Decimal zero;
    zero.negative = std::signbit(value);
    zero.digits = "0";
    zero.point = 1;
    return zero;
  }
  if (!detail::ExactByIntegers(value, x)) x = detail::ExactByPrintf(value);
  Decimal d;
  d.negative = x.negative;
  d.digits = std::move(x.digits);
  d.point = x.point;
  return d;
}

// Texts for the values that have no digits.
bool NonFinite(float value, std::string& out) {
  if (std::isnan(value)) {
    out = "NaN";
    return true;
  }
  if (std::isinf(value)) {
    out = value < 0 ? "-Infinity" : "Infinity";
    return true;
  }
  return false;
}

}  // namespace

const std::string& DecimalSeparator() {
  return Separator();
}

void SetDecimalSeparator(std::string_view separator) {
  Separator() = std::string(separator);
}

std::string FormatFixed(float value, int decimals) {
  std::string out;
  if (NonFinite(value, out)) return out;
  if (decimals < 0) decimals = 0;
  Decimal d = Exact(value);
  d.Round(d.point + decimals);
  return d.Fixed(decimals, decimals, Separator());
}

std::string FormatInt(int value) {
  return std::to_string(value);
}

std::string FormatScaled(float value, int divide_pow10, int max_decimals) {
  std::string out;
  if (NonFinite(value, out)) return out;
  if (max_decimals < 0) max_decimals = 0;
  Decimal d = Exact(value);
  d.point -= divide_pow10;  // dividing by a power of ten only moves the point
  d.Round(d.point + max_decimals);
  return d.Fixed(0, max_decimals, ".");
}

std::string FormatGeneral(float value, int significant) {
  std::string out;
  if (NonFinite(value, out)) return out;
  if (significant < 1) significant = 1;
  Decimal d = Exact(value);
  if (d.IsZero()) return "0";
  d.Round(significant);
  while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
  const int exponent = d.point - 1;
  if (exponent >= -4 && exponent < significant) {
    const int decimals = std::max(0, static_cast<int>(d.digits.size()) - d.point);
    return d.Fixed(0, decimals, ".");
  }
  // Exponent form: one digit before the point, a signed exponent of at least two digits.
  if (d.negative) out += '-';
  out += d.digits[0];
  if (d.digits.size() > 1) {
    out += '.';
    out.append(d.digits, 1, std::string::npos);
  }
  out += exponent < 0 ? "E-" : "E+";
  const int magnitude = std::abs(exponent);
  if (magnitude < 10) out += '0';
  out += std::to_string(magnitude);
  return out;
}

std::string FormatShort(float value) {
  std::string out;
  if (NonFinite(value, out)) return out;
  // Thousand, million, billion, trillion, then the -illions up to the float's end (3.4e38).
  static const char* const kSuffixes[] = {"",   "K",  "M",  "B",  "T",  "Qa", "Qi",
                                          "Sx", "Sp", "Oc", "No", "Dc", "Ud"};
  constexpr int kLast = static_cast<int>(std::size(kSuffixes)) - 1;
  const Decimal exact = Exact(value);
  int group = exact.IsZero() || exact.point <= 0 ? 0 : std::min((exact.point - 1) / 3, kLast);
  for (;;) {
    Decimal d = exact;
    d.point -= 3 * group;
    const int decimals = group == 0 ? 2 : std::clamp(3 - d.point, 0, 2);
    d.Round(d.point + decimals);
    // Rounded up to a thousand of this group (999.996, 999.5K): the next suffix says it.
    if (d.point > 3 && group < kLast) {
      ++group;
      continue;
    }
    return d.Fixed(group == 0 ? 2 : 0, decimals, ".") + kSuffixes[group];
  }
}

std::string FormatShort(float value, const NumberStyle& style) {
  if (style.notation == Notation::kShort) return FormatShort(value);
  std::string out;
  if (NonFinite(value, out)) return out;
  Decimal d = Exact(value);
  if (d.IsZero() || d.point <= 3) {  // below a thousand: as the short form, two decimals
    d.Round(d.point + 2);
    if (d.point <= 3) return d.Fixed(2, 2, style.decimal);
  }
  if (style.notation == Notation::kScientific) {
    d = Exact(value);
    d.Round(3);
    while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
    if (d.negative) out += '-';
    out += d.digits[0];
    if (d.digits.size() > 1) out += style.decimal + d.digits.substr(1);
    return out + "e" + std::to_string(d.point - 1);
  }
  d = Exact(value);
  d.Round(d.point);
  const std::string digits = d.Fixed(0, 0, style.decimal);
  const size_t first = digits[0] == '-' ? 1 : 0;
  out = digits.substr(0, first);
  const size_t count = digits.size() - first;
  for (size_t i = 0; i < count; ++i) {
    if (i > 0 && (count - i) % 3 == 0) out += style.thousands;
    out += digits[first + i];
  }
  return out;
}

namespace detail {

__extension__ typedef unsigned __int128 Uint128;

bool ExactByIntegers(float value, ExactDigits& out) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  const int biased = static_cast<int>((bits >> 23) & 0xffu);
  if (biased == 0xff) return false;  // not finite
  uint64_t mantissa = bits & 0x7fffffu;
  int exponent = -149;  // value = mantissa × 2^exponent
  if (biased != 0) {
    mantissa |= 0x800000u;
    exponent = biased - 150;
  }
  if (mantissa == 0) return false;
  while ((mantissa & 1u) == 0) {
    mantissa >>= 1;
    ++exponent;
  }
  // As an integer n over 10^k: m × 2^e for e ≥ 0, else m × 5^k / 10^k with k = -e.
  Uint128 n = mantissa;
  int k = 0;
  if (exponent >= 0) {
    if (exponent > 104) return false;  // 24 + 104 bits
    n <<= exponent;
  } else {
    k = -exponent;
    if (k > 44) return false;  // 5^44 < 2^103, and the mantissa has 24 bits at most
    for (int i = 0; i < k; ++i) n *= 5;
  }
  // Digits from the last: 19 at a time while n needs more than 64 bits (128-bit division is a
  // library call), then one by one in 64 bits.
  char buf[48];
  int len = 0;
  constexpr uint64_t kTen19 = 10000000000000000000ull;
  while (n > UINT64_MAX) {
    uint64_t low = static_cast<uint64_t>(n % kTen19);
    n /= kTen19;
    for (int i = 0; i < 19; ++i, low /= 10) buf[len++] = static_cast<char>('0' + low % 10);
  }
  for (uint64_t rest = static_cast<uint64_t>(n); rest != 0; rest /= 10)
    buf[len++] = static_cast<char>('0' + rest % 10);
  out.negative = (bits >> 31) != 0;
  out.digits.assign(std::make_reverse_iterator(buf + len), std::make_reverse_iterator(buf));
  while (out.digits.size() > 1 && out.digits.back() == '0') out.digits.pop_back();
  out.point = len - k;
  return true;
}

// A float widens to a double exactly, and no float needs more than about 112 significant
// digits, so 121 digits from printf are exact.
ExactDigits ExactByPrintf(float value) {
  char buf[160];
  std::snprintf(buf, sizeof buf, "%.120e", static_cast<double>(value));
  ExactDigits d;
  const char* p = buf;
  if (*p == '-') {
    d.negative = true;
    ++p;
  }
  for (; *p && *p != 'e'; ++p)
    if (*p != '.') d.digits += *p;
  const int exponent = *p == 'e' ? std::atoi(p + 1) : 0;
  d.point = exponent + 1;
  while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
  return d;
}

}  // namespace detail

}  // namespace engine
