// The transfer code (see save_transfer.h): its bytes, their text and the checks on the way back.
#include "platform/save_transfer.h"

#include <array>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/save_format.h"

namespace engine {
namespace {

// Turns a save image into a short text code and back. Encoding writes the version, time and values
// into one byte string, appends a checksum, and puts the base64 text behind a readable prefix with
// the format number. Decoding undoes this in reverse order and stops at the first check that
// fails: length, prefix, format, base64, checksum, the structure of the values, and last the rules
// in StoreShapeProblem. The two sides share no state, so each change to the byte layout must be
// made in both.
constexpr std::string_view kPrefix = "DS";
// A character's position is its 6-bit value, so reordering this string would make existing codes
// unreadable.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// The usual reflected CRC-32, one table lookup per byte; "123456789" gives 0xcbf43926. The table
// is built once, on the first call.
std::uint32_t Crc32(std::string_view bytes) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  std::uint32_t crc = 0xffffffffu;
  for (const char b : bytes) crc = table[(crc ^ static_cast<unsigned char>(b)) & 0xff] ^ (crc >> 8);
  return crc ^ 0xffffffffu;
}

// Seven bits per byte, lowest first, with the top bit set on all but the last byte: 300 becomes
// 0xac 0x02.
void PutVarint(std::string& out, std::uint64_t v) {
  while (v >= 0x80) {
    out += static_cast<char>((v & 0x7f) | 0x80);
    v >>= 7;
  }
  out += static_cast<char>(v);
}

// Interleaves the signs so that small negative numbers stay short as varints: 0, -1, 1, -2 become
// 0, 1, 2, 3.
std::uint64_t ZigZag(std::int64_t v) {
  return (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63);
}
std::int64_t UnZigZag(std::uint64_t v) {
  return static_cast<std::int64_t>(v >> 1) ^ -static_cast<std::int64_t>(v & 1);
}

std::string Base64(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() * 4 + 2) / 3);
  std::size_t n = 0;
  for (; n + 3 <= bytes.size(); n += 3) {
    const std::uint32_t v = static_cast<unsigned char>(bytes[n]) << 16 |
                            static_cast<unsigned char>(bytes[n + 1]) << 8 |
                            static_cast<unsigned char>(bytes[n + 2]);
    for (int k = 18; k >= 0; k -= 6) out += kAlphabet[(v >> k) & 63];
  }
  // One leftover byte gives two characters and two give three, with the unused low bits zero and
  // no padding.
  if (const std::size_t rest = bytes.size() - n; rest > 0) {
    std::uint32_t v = static_cast<unsigned char>(bytes[n]) << 16;
    if (rest == 2) v |= static_cast<unsigned char>(bytes[n + 1]) << 8;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    if (rest == 2) out += kAlphabet[(v >> 6) & 63];
  }
  return out;
}

// False on a character outside the alphabet or a length no encoding gives.
bool UnBase64(std::string_view text, std::string* bytes) {
  // A single character left over holds 6 bits, less than a byte.
  if (text.size() % 4 == 1) return false;
  std::uint32_t acc = 0;
  int bits = 0;
  for (const char c : text) {
    const char* at = std::strchr(kAlphabet, c);
    // strchr also finds the string's terminating zero, so a zero character needs its own test.
    if (c == 0 || at == nullptr) return false;
    // Older bits shift out of the top of acc unharmed, since at most 14 bits are in use at a time.
    acc = acc << 6 | static_cast<std::uint32_t>(at - kAlphabet);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      *bytes += static_cast<char>((acc >> bits) & 0xff);
    }
  }
  return true;
}

// Reads the payload front to back; any read past its end marks it short.
struct Reader {
  std::string_view bytes;
  std::size_t at = 0;
  bool short_read = false;

  std::uint64_t Varint() {
    std::uint64_t v = 0;
    // Ten bytes are the most a 64-bit value takes; a varint that has not ended by then counts as a
    // short read too.
    for (int shift = 0; shift < 64; shift += 7) {
      if (at >= bytes.size()) break;
      const auto b = static_cast<unsigned char>(bytes[at++]);
      v |= static_cast<std::uint64_t>(b & 0x7f) << shift;
      if ((b & 0x80) == 0) return v;
    }
    short_read = true;
    return 0;
  }
  std::string_view Bytes(std::uint64_t n) {
    // Comparing with what is left, rather than computing at + n, keeps a huge n from overflowing;
    // at never passes the end.
    if (n > bytes.size() - at) {
      short_read = true;
      at = bytes.size();
      return {};
    }
    const std::string_view out = bytes.substr(at, n);
    at += n;
    return out;
  }
};

}  // namespace

std::string StoreShapeProblem(const std::vector<PrefStore::Entry>& values) {
  if (values.size() > kMaxTransferKeys) {
    return "it holds " + std::to_string(values.size()) + " values, more than a save can (" +
           std::to_string(kMaxTransferKeys) + ")";
  }
  for (std::size_t n = 0; n < values.size(); ++n) {
    const PrefStore::Entry& e = values[n];
    if (e.key.empty() || e.key.size() > kMaxTransferKeyBytes)
      return "it holds a key of no or too many letters";
    // Whichever sign plain char has, bytes of 0x80 and up fail one of the two bounds.
    for (const char c : e.key) {
      if (c < 0x21 || c > 0x7e) return "it holds a key with a character no save uses";
    }
    // Strictly ascending neighbours rule out duplicates and disorder in one pass.
    if (n > 0 && !(values[n - 1].key < e.key))
      return "it holds the key \"" + e.key + "\" twice or out of order";
    if (e.is_int) {
      // NaN fails the trunc comparison and infinities fail the range.
      if (e.number != std::trunc(e.number) || e.number < std::numeric_limits<std::int32_t>::min() ||
          e.number > std::numeric_limits<std::int32_t>::max()) {
        return "the value of \"" + e.key + "\" is no 32-bit integer";
      }
    } else if (!std::isfinite(e.number) ||
               std::fabs(e.number) > std::numeric_limits<float>::max() ||
               static_cast<double>(static_cast<float>(e.number)) != e.number) {
      // The range test comes before the cast because converting a double beyond float's range is
      // undefined. The round trip then refuses doubles such as 0.1 that a float cannot hold
      // exactly.
      return "the value of \"" + e.key + "\" is no finite 32-bit number";
    }
  }
  return {};
}

// Expects values that pass StoreShapeProblem; it does not check them itself, and decoding refuses
// those that fail.
std::string EncodeTransferCode(const SaveImage& image) {
  std::string bytes;
  PutVarint(bytes, image.game_version.size());
  bytes += image.game_version;
  PutVarint(bytes, ZigZag(image.made_at));
  PutVarint(bytes, image.values.size());
  std::string_view previous;
  for (const PrefStore::Entry& e : image.values) {
    // After "coins_a", the key "coins_b" is written as shared 6, rest 1 and the letter "b".
    std::size_t shared = 0;
    while (shared < previous.size() && shared < e.key.size() && previous[shared] == e.key[shared])
      ++shared;
    PutVarint(bytes, shared);
    PutVarint(bytes, e.key.size() - shared);
    bytes.append(e.key, shared);
    if (e.is_int) {
      bytes += '\0';
      PutVarint(bytes, ZigZag(static_cast<std::int64_t>(e.number)));
    } else {
      bytes += '\1';
      // memcpy, not bit_cast: the browser build's library has no bit_cast.
      const float f = static_cast<float>(e.number);
      std::uint32_t bits = 0;
      std::memcpy(&bits, &f, sizeof bits);
      for (int k = 0; k < 32; k += 8) bytes += static_cast<char>((bits >> k) & 0xff);
    }
    // A view is enough here because image.values does not change during the loop.
    previous = e.key;
  }
  const std::uint32_t crc = Crc32(bytes);
  for (int k = 0; k < 32; k += 8) bytes += static_cast<char>((crc >> k) & 0xff);
  return std::string(kPrefix) + std::to_string(image.format) + "-" + Base64(bytes);
}

DecodedCode DecodeTransferCode(std::string_view text) {
  DecodedCode out;
  auto refuse = [&](std::string why) {
    out.why = std::move(why);
    out.image = {};
    return out;
  };
  // Measured before whitespace is dropped, so spaces and line breaks count towards the limit.
  if (text.size() > kMaxTransferCodeChars)
    return refuse("this is far longer than any transfer code");
  std::string code;
  for (const char c : text) {
    if (c != ' ' && c != '\n' && c != '\r' && c != '\t') code += c;
  }
  // The first dash ends the format number; later ones may be base64 characters. Allowing at most
  // six digits keeps the number below from overflowing an int.
  const std::size_t dash = code.find('-');
  if (code.compare(0, kPrefix.size(), kPrefix) != 0 || dash == std::string::npos ||
      dash == kPrefix.size() || dash > kPrefix.size() + 6) {
    return refuse("this is not a Dig Site transfer code (it should start with DS" +
                  std::to_string(kSaveFormat) + "-)");
  }
  int format = 0;
  for (std::size_t n = kPrefix.size(); n < dash; ++n) {
    if (code[n] < '0' || code[n] > '9') return refuse("this is not a Dig Site transfer code");
    format = format * 10 + (code[n] - '0');
  }
  // Tested before the payload is touched, so a newer layout is reported as newer and not as
  // damaged.
  if (format > kSaveFormat) {
    return refuse("the code was made by a newer Dig Site (save format " + std::to_string(format) +
                  "; this one reads up to " + std::to_string(kSaveFormat) +
                  "): update the game to import it");
  }
  if (format < 1) return refuse("this is not a Dig Site transfer code");
  std::string bytes;
  // At least four bytes are needed for the checksum; with fewer, the subtraction below would wrap
  // around.
  if (!UnBase64(std::string_view(code).substr(dash + 1), &bytes) || bytes.size() < 4) {
    return refuse(
        "the code is damaged or incomplete (it holds characters or a length no code has)");
  }
  const std::string_view body = std::string_view(bytes).substr(0, bytes.size() - 4);
  std::uint32_t crc = 0;
  for (int k = 0; k < 4; ++k)
    crc |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[body.size() + k]))
           << (8 * k);
  if (crc != Crc32(body)) {
    return refuse("the code is damaged or incomplete (its checksum does not match): copy it again");
  }
  Reader r{body};
  SaveImage& image = out.image;
  image.format = format;
  image.game_version = std::string(r.Bytes(r.Varint()));
  image.made_at = UnZigZag(r.Varint());
  const std::uint64_t count = r.Varint();
  // Refused before the loop, so a made-up count cannot drive it.
  if (count > kMaxTransferKeys) return refuse("the code holds more values than a save can");
  std::string previous;
  for (std::uint64_t n = 0; n < count && !r.short_read; ++n) {
    const std::uint64_t shared = r.Varint();
    const std::uint64_t rest = r.Varint();
    if (rest > kMaxTransferKeyBytes) {
      return refuse("the code cannot be a save: it holds a key of no or too many letters");
    }
    // The first key has nothing before it, so its shared length must be 0.
    if (shared > previous.size()) return refuse("the code's values are not in the shape of a save");
    PrefStore::Entry e;
    e.key = previous.substr(0, shared);
    e.key += r.Bytes(rest);
    const std::string_view tag = r.Bytes(1);
    // The explicit length matters: a plain "\0" literal would make an empty view, which is also
    // what a short read returns.
    if (tag == std::string_view("\0", 1)) {
      const std::int64_t v = UnZigZag(r.Varint());
      e.is_int = true;
      e.number = static_cast<double>(v);
      if (v < std::numeric_limits<std::int32_t>::min() ||
          v > std::numeric_limits<std::int32_t>::max())
        return refuse("the value of \"" + e.key + "\" is no 32-bit integer");
    } else if (tag == "\1") {
      const std::string_view raw = r.Bytes(4);
      std::uint32_t bits = 0;
      for (std::size_t k = 0; k < raw.size(); ++k)
        bits |= static_cast<std::uint32_t>(static_cast<unsigned char>(raw[k])) << (8 * k);
      float f = 0;
      std::memcpy(&f, &bits, sizeof f);
      e.number = static_cast<double>(f);
    } else if (!r.short_read) {
      return refuse("the code's values are not in the shape of a save");
    }
    // Copied before the move below empties e.key.
    previous = e.key;
    image.values.push_back(std::move(e));
  }
  // Catches reads that ran out inside the loop, and also bytes left over after the last value.
  if (r.short_read || r.at != body.size()) {
    return refuse("the code's values are not in the shape of a save");
  }
  if (std::string why = StoreShapeProblem(image.values); !why.empty()) {
    return refuse("the code cannot be a save: " + why);
  }
  out.ok = true;
  return out;
}

}  // namespace engine
