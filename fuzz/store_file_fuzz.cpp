// Arbitrary bytes as the save file: the store must open it or move it aside, and the play scene
// must then run on whatever could be read.
#include <cstddef>
#include <cstdint>
#include <fstream>

#include "play.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::filesystem::path file = fuzz::FreshStoreFile();
  {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  fuzz::PlayOn(file, 90);
  return 0;
}
