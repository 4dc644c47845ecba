// Arbitrary bytes as the save file: the store must open it or move it aside, and the play scene
// must then run on whatever could be read. Bytes after a line "--wal--" are the write-ahead log
// beside it (the save's own, another database's, or none at all).
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string_view>

#include "play.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::filesystem::path file = fuzz::FreshStoreFile();
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string_view marker = "\n--wal--\n";
  const std::size_t split = bytes.find(marker);
  {
    std::ofstream out(file, std::ios::binary);
    const std::string_view db = bytes.substr(0, split);
    out.write(db.data(), static_cast<std::streamsize>(db.size()));
  }
  if (split != std::string_view::npos) {
    std::ofstream out(file.string() + "-wal", std::ios::binary);
    const std::string_view log = bytes.substr(split + marker.size());
    out.write(log.data(), static_cast<std::streamsize>(log.size()));
  }
  fuzz::PlayOn(file, 90);
  return 0;
}
