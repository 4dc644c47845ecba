// The string tables and the player's notation: exact texts, patterns with numbers and texts,
// plural forms, texts of several lines, the locale that picks a language, and amounts in each
// notation.
#include <gtest/gtest.h>

#include <string>

#include "platform/display.h"
#include "platform/number_format.h"

namespace {

// Keys hold {n} where a number may stand and {s} where a text may; values name the captures by
// position from {0}, so a translation can move them, as "$ {n}" becomes "{0} $". The raw literal
// keeps the backslash of \n, so it is the JSON parser that turns it into a line break.
constexpr const char* kTable = R"({
  "language": "Español", "plural": "one-other",
  "texts": {
    "PAUSED": "EN PAUSA",
    "Level No. {n}": "Nivel {0}",
    "$ {n}": "{0} $",
    "+{n} diamonds": {"one": "+{0} diamante", "other": "+{0} diamantes"},
    "Build the {s},\nbuilding {n} of {n}.": "Construye {0},\nedificio {1} de {2}.",
    "Bank": "el banco",
    "Speed Level {n}": "Nivel de velocidad {0}"
  }
})";

// The Bank case needs two lookups: {s} captures "Bank", which is a key itself and goes in as "el
// banco", while 8 and 42 fill {1} and {2}.
TEST(StringTable, TranslatesTextsPatternsPluralsAndLines) {
  engine::StringTable t;
  std::string error;
  ASSERT_TRUE(t.Parse(kTable, &error)) << error;
  EXPECT_EQ(t.name(), "Español");
  struct Case {
    const char* english;
    const char* spanish;
    bool found;
  } cases[] = {
      {"PAUSED", "EN PAUSA", true},
      {"Level No. 12", "Nivel 12", true},
      {"$ 4.56M", "4.56M $", true},
      {"$ 1,234,567", "1,234,567 $", true},
      {"$ 1.23e9", "1.23e9 $", true},
      {"+1 diamonds", "+1 diamante", true},
      {"+3 diamonds", "+3 diamantes", true},
      {"Build the Bank,\nbuilding 8 of 42.", "Construye el banco,\nedificio 8 de 42.", true},
      // Lines that are keys of their own, one by one.
      {"PAUSED\nLevel No. 3", "EN PAUSA\nNivel 3", true},
      // A number where the pattern wants one, and nothing else.
      {"Level No. twelve", "Level No. twelve", false},
      {"Speed Level 5 more", "Speed Level 5 more", false},
      {"UNKNOWN", "UNKNOWN", false},
      // Nothing to translate: no letters.
      {"12:05", "12:05", true},
  };
  for (const Case& c : cases) {
    // Starts as the opposite of the expected flag, so a Translate that left it unset would fail
    // the case.
    bool found = !c.found;
    EXPECT_EQ(t.Translate(c.english, &found), c.spanish) << c.english;
    EXPECT_EQ(found, c.found) << c.english;
  }
}

// In order: an array at the top, no language, no texts, a text that is a number, and malformed
// JSON.
TEST(StringTable, RefusesABrokenTable) {
  for (const char* json : {"[]", "{\"texts\": {}}", "{\"language\": \"X\"}",
                           "{\"language\": \"X\", \"texts\": {\"A\": 3}}", "{not json"}) {
    engine::StringTable t;
    std::string error;
    EXPECT_FALSE(t.Parse(json, &error)) << json;
    EXPECT_FALSE(error.empty()) << json;
  }
}

TEST(Display, PicksTheHostsLanguageAndShowsTexts) {
  engine::Display d;
  const std::string en = R"({"language": "English", "texts": {"PAUSED": "PAUSED"}})";
  ASSERT_TRUE(d.SetLanguages({{"en", en}, {"es", kTable}}, nullptr));
  // The list is read in order of preference: no table fits fr, so es_ES is matched by its language
  // part before en is reached.
  EXPECT_EQ(d.PickLanguage({"fr_FR.UTF-8", "es_ES.UTF-8", "en"}), "es");
  EXPECT_EQ(d.PickLanguage({"ES-mx"}), "es");
  EXPECT_EQ(d.PickLanguage({"fr", "C"}), "en");
  EXPECT_EQ(d.PickLanguage({}), "en");
  const std::string paused = "PAUSED";
  // Addresses are compared: Shown returns a reference to its argument here, so that string must
  // outlive the result.
  EXPECT_EQ(&d.Shown(paused), &paused) << "English shows the text itself";
  d.SetLanguage("es");
  EXPECT_EQ(d.Shown(paused), "EN PAUSA");
  // kTable names no separators; the dot comes with the choice of es.
  EXPECT_EQ(d.numbers.thousands, ".");
  d.SetLanguage("xx");
  EXPECT_EQ(d.language(), "en");
  EXPECT_TRUE(d.english());
}

TEST(NumberStyle, EachNotationOfAnAmount) {
  const engine::NumberStyle full{engine::Notation::kFull, ",", "."};
  // The second field groups thousands and the third marks decimals, hence 1.234.567 and 729,97.
  const engine::NumberStyle full_de{engine::Notation::kFull, ".", ","};
  const engine::NumberStyle sci{engine::Notation::kScientific, ",", "."};
  const engine::NumberStyle shortform{};
  struct Case {
    float value;
    const engine::NumberStyle& style;
    const char* text;
  } cases[] = {
      {1234567.0f, shortform, "1.23M"},   {1234567.0f, full, "1,234,567"},
      {1234567.0f, full_de, "1.234.567"}, {1234567.0f, sci, "1.23e6"},
      {729.97f, full, "729.97"},          {729.97f, full_de, "729,97"},
      {729.97f, sci, "729.97"},           {0.0f, full, "0.00"},
      {999.996f, full, "1,000"},          {1000.0f, sci, "1e3"},
      {-45678.9f, full, "-45,679"},       {2.5e9f, sci, "2.5e9"},
      {3.4e38f, sci, "3.4e38"},
  };
  // Full notation keeps two decimals below a thousand: 729.97 stays as it is, while 999.996 rounds
  // up to 1,000 and drops them.
  for (const Case& c : cases) EXPECT_EQ(engine::FormatShort(c.value, c.style), c.text) << c.value;
  // The short form is FormatShort's, whatever the separators.
  for (float v : {0.5f, 12345.0f, 4.56e6f, 3.4e38f})
    EXPECT_EQ(engine::FormatShort(v, engine::NumberStyle{engine::Notation::kShort, ".", ","}),
              engine::FormatShort(v));
}

}  // namespace
