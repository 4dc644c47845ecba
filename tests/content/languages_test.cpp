// The shipped string tables: each reads, every language has exactly English's keys, every slot a
// translation names is one its key has, and none is left out.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "content/languages.h"
#include "platform/display.h"

namespace {

// How many slots ({n}, {s}) a key has.
int Slots(const std::string& key) {
  int n = 0;
  for (size_t i = key.find('{'); i != std::string::npos; i = key.find('{', i + 1))
    if (key.compare(i, 3, "{n}") == 0 || key.compare(i, 3, "{s}") == 0) ++n;
  return n;
}

// The slots a translation names.
std::set<int> Named(const std::string& text) {
  std::set<int> named;
  for (size_t i = 0; i + 2 < text.size(); ++i)
    if (text[i] == '{' && text[i + 2] == '}' && text[i + 1] >= '0' && text[i + 1] <= '9')
      named.insert(text[i + 1] - '0');
  return named;
}

TEST(Languages, EveryKeyInEveryLanguage) {
  const auto& sources = content::LanguageSources();
  ASSERT_GE(sources.size(), 3u);
  ASSERT_EQ(sources[0].code, "en");
  engine::StringTable english;
  std::string error;
  ASSERT_TRUE(english.Parse(sources[0].json, &error)) << error;
  const std::vector<std::string> keys = english.Keys();
  ASSERT_GT(keys.size(), 100u);
  for (const engine::LanguageSource& s : sources) {
    SCOPED_TRACE(std::string(s.code));
    engine::StringTable table;
    ASSERT_TRUE(table.Parse(s.json, &error)) << error;
    EXPECT_EQ(table.Keys(), keys) << "the same keys as English";
    const nlohmann::json j = nlohmann::json::parse(s.json);
    for (const auto& [key, value] : j["texts"].items()) {
      std::vector<std::string> forms;
      if (value.is_string())
        forms.push_back(value.get<std::string>());
      else
        forms = {value["one"].get<std::string>(), value["other"].get<std::string>()};
      for (const std::string& f : forms) {
        std::set<int> want;
        if (s.code != "en")
          for (int i = 0; i < Slots(key); ++i) want.insert(i);
        EXPECT_EQ(Named(f), want) << key << " -> " << f;
        EXPECT_FALSE(f.empty()) << key;
        // English is its own key.
        if (s.code == "en") {
          EXPECT_EQ(f, key);
        }
      }
    }
  }
}

}  // namespace
