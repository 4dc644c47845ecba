// The transfer code: the whole save as a short text a player copies from one device to another.
//
// "DS<format>-" and then, in URL-safe base64 without padding: the game's version, when the code
// was made (Unix seconds), the values (keys sorted, each sharing what it can of the one before,
// ints as zigzag varints, floats as their four bytes) and a CRC-32 of all of it. Whitespace and
// line breaks inside a code are ignored, so a code wrapped by a mail program still reads.
// Decoding checks everything before it says yes: a code that is damaged, cut short, of a newer
// format or holding a value no store can hold is refused with the reason, and nothing is
// returned to apply.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/prefs.h"

namespace engine {

struct SaveImage {
  int format = 0;                        // the save format the values are in
  std::string game_version;              // the version that made it
  std::int64_t made_at = 0;              // Unix seconds
  std::vector<PrefStore::Entry> values;  // sorted by key, no key twice
};

std::string EncodeTransferCode(const SaveImage& image);

struct DecodedCode {
  bool ok = false;
  std::string why;  // a player-readable reason when refused
  SaveImage image;
};
DecodedCode DecodeTransferCode(std::string_view text);

// Why a set of values cannot be a store's (a key that is empty, too long, not printable, or
// given twice; an int outside 32 bits; a float that is not a finite 32-bit number), or empty.
std::string StoreShapeProblem(const std::vector<PrefStore::Entry>& values);

// The limits a code is held to.
inline constexpr std::size_t kMaxTransferKeys = 4096;
inline constexpr std::size_t kMaxTransferKeyBytes = 96;
inline constexpr std::size_t kMaxTransferCodeChars = 1 << 20;

}  // namespace engine
