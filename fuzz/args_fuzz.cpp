// The command line: argument vectors cut from the input at NUL bytes. Whatever is accepted
// must describe a run the game can do.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> args(1);
  for (size_t i = 0; i < size && args.size() <= 64; ++i) {
    if (data[i] == 0)
      args.emplace_back();
    else
      args.back() += static_cast<char>(data[i]);
  }
  if (size == 0) args.clear();
  const app::ParseResult r = app::ParseArgs(args);
  if (!r.ok) {
    if (r.error.empty()) __builtin_trap();  // a refusal always says why
    return 0;
  }
  const app::Options& o = r.options;
  if (o.seconds && !(std::isfinite(*o.seconds) && *o.seconds >= 0)) __builtin_trap();
  if (o.width < 64 || o.width > 16384 || o.height < 64 || o.height > 16384) __builtin_trap();
  if (o.screenshot_file.empty() != !o.screenshot_at) __builtin_trap();
  if (o.ad_ready_set)
    for (const std::string& p : o.ad_ready)
      if (p.empty()) __builtin_trap();
  return 0;
}
