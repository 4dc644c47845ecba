// Every key keys.h names is in its list of every key, which is what the store reads from the
// file: a key missing there would read as its default however often it was saved.
#include "progress/keys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

namespace {

TEST(Keys, EveryKeyIsInTheListTheStoreReads) {
  const std::filesystem::path header =
      std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "src" /
      "progress" / "keys.h";
  std::ifstream in(header);
  ASSERT_TRUE(in) << header;
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const std::regex constant(R"re(std::string_view k\w+ = "([^"]*)")re");
  int found = 0;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), constant);
       it != std::sregex_iterator(); ++it) {
    const std::string name = (*it)[1];
    ++found;
    const bool listed = std::ranges::find(keys::kAllNames, name) != std::end(keys::kAllNames) ||
                        std::ranges::find(keys::kAllPrefixes, name) != std::end(keys::kAllPrefixes);
    EXPECT_TRUE(listed) << name << " is not in keys::kAllNames or keys::kAllPrefixes";
  }
  EXPECT_EQ(found, static_cast<int>(std::size(keys::kAllNames) + std::size(keys::kAllPrefixes)));
}

}  // namespace
