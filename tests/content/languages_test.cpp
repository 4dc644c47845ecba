// The shipped string tables: each reads, every language has exactly English's keys, every slot a
// translation names is one its key has, and none is left out.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "content/languages.h"
#include "platform/display.h"
#include "platform/save_transfer.h"
#include "progress/keys.h"
#include "progress/save_summary.h"

namespace {

// How many slots ({n}, {s}) a key has.
int Slots(const std::string& key) {
  int n = 0;
  // Each marker counts, repeats included, so a key with "{n} of {n}" has two slots. Other braces
  // are skipped, because the search resumes one character past each '{'.
  for (size_t i = key.find('{'); i != std::string::npos; i = key.find('{', i + 1))
    if (key.compare(i, 3, "{n}") == 0 || key.compare(i, 3, "{s}") == 0) ++n;
  return n;
}

// The slots a translation names.
std::set<int> Named(const std::string& text) {
  std::set<int> named;
  // The bound is written as i + 2 < size because size() - 2 would wrap around on a text shorter
  // than two characters. Only one-digit slots, {0} to {9}, are recognised, and the set folds
  // repeats into one.
  for (size_t i = 0; i + 2 < text.size(); ++i)
    if (text[i] == '{' && text[i + 2] == '}' && text[i + 1] >= '0' && text[i + 1] <= '9')
      named.insert(text[i + 1] - '0');
  return named;
}

TEST(Languages, EveryKeyInEveryLanguage) {
  const auto& sources = content::LanguageSources();
  ASSERT_GE(sources.size(), 3u);
  // English has to come first: its keys are the reference for the other tables.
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
      // A text is either one string or an object with a "one" and an "other" form; both forms go
      // through the same checks.
      if (value.is_string())
        forms.push_back(value.get<std::string>());
      else
        forms = {value["one"].get<std::string>(), value["other"].get<std::string>()};
      for (const std::string& f : forms) {
        // A key with two slots wants {0, 1} in each form, in whatever order the translation puts
        // them. English wants the empty set, since its texts repeat the key with {n} and {s}
        // unnumbered.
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

// Why a code is refused reads in the player's language too: each reason the decoder or the
// playable-range check gives, inside the note the SAVES screen shows.
TEST(Languages, EveryRefusalReasonIsTranslated) {
  engine::SaveImage image;
  image.format = 1;
  image.game_version = "1.4.0";
  image.made_at = 1767225600;
  image.values = {{std::string(keys::kCoinsTotal), false, 12.5},
                  {std::string(keys::kLevelNo), true, 3}};
  const std::string code = engine::EncodeTransferCode(image);
  std::string damaged = code;
  // Swapping to 'B' when the character is already 'A' guarantees a real change, while the length
  // stays the same.
  damaged[damaged.size() / 2] = damaged[damaged.size() / 2] == 'A' ? 'B' : 'A';
  std::vector<std::string> reasons;
  for (const std::string& text :
       {std::string("hello"), std::string("DS1-"), std::string("DS9-AAAA"), damaged,
        code.substr(0, code.size() / 2), std::string(engine::kMaxTransferCodeChars + 1, 'A')}) {
    const engine::DecodedCode d = engine::DecodeTransferCode(text);
    ASSERT_FALSE(d.ok) << text.substr(0, 40);
    reasons.push_back(d.why);
  }
  // This reason comes from the range check, not the decoder, so the values are passed to it
  // directly without encoding them again.
  for (auto& v : image.values)
    if (v.key == keys::kLevelNo) v.number = 0;
  reasons.push_back(progress::PlayableProblem(image.values));
  ASSERT_FALSE(reasons.back().empty());

  const auto& sources = content::LanguageSources();
  for (const engine::LanguageSource& s : sources) {
    // English would fail the last check below, as its text still contains the English reason.
    if (s.code == "en") continue;
    SCOPED_TRACE(std::string(s.code));
    engine::StringTable table;
    std::string error;
    ASSERT_TRUE(table.Parse(s.json, &error)) << error;
    for (const std::string& why : reasons) {
      const std::string note = "This code is refused: " + why + ". Nothing was changed.";
      bool found = false;
      const std::string shown = table.Translate(note, &found);
      EXPECT_TRUE(found) << note;
      // A match on the note alone is not enough: the outer sentence could be translated with the
      // reason carried through unchanged.
      EXPECT_EQ(shown.find(why), std::string::npos) << "left in English: " << shown;
    }
  }
}

}  // namespace
