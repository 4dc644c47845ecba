// How the player wants the game shown: the language of its texts, the notation of its numbers,
// larger text, a colour-blind-safe palette, reduced motion and haptics. The engine owns one;
// the game's texts stay English in the UI model and are put into the player's language where
// they reach the screen (the frontend's layout and the UI dump), so nothing the game stores,
// logs or compares changes with the language.
//
// A string table is JSON: {"language": "Español", "plural": "one-other",
// "texts": {"ENGLISH": "TRANSLATION", "Level No. {0}": "Nivel {0}",
// "+{n} diamonds": {"one": "+{0} diamante", "other": "+{0} diamantes"}}}.
// A key with slots is a pattern: {n} stands for a number ("12", "4.56M", "1,234", "1.23e9"),
// {s} for any text (itself translated); the translation names them {0}, {1}... in the key's
// order. Plural forms follow the first number.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/number_format.h"

namespace engine {

// One language's texts, read from its table.
class StringTable {
 public:
  // Reads a table; false with a message naming what is wrong.
  bool Parse(std::string_view json, std::string* error);

  const std::string& name() const { return name_; }  // the language's own name ("Deutsch")
  // The exact texts and the patterns' keys, as the table lists them.
  std::vector<std::string> Keys() const;

  // The text in this language: an exact key, else the first pattern that matches, else each
  // line on its own (a text of several lines made of keys), else the text as it is. `found`
  // says whether anything translated it.
  std::string Translate(std::string_view text, bool* found = nullptr) const;

 private:
  struct Forms {
    std::string one, other;  // `one` empty: one form for every count
  };
  struct Pattern {
    std::string key;
    std::vector<std::string> literals;  // the key's text between its slots
    std::vector<int> slots;             // the slot number of each gap
    std::vector<bool> text_slot;        // whether that slot is any text, not a number
    Forms forms;
  };
  bool MatchPattern(const Pattern& p, std::string_view text, std::vector<std::string>& got) const;
  std::string Fill(const Forms& forms, const std::vector<std::string>& values,
                   const Pattern& p) const;

  std::string name_;
  bool plural_one_other_ = true;
  std::unordered_map<std::string, std::string> exact_;
  std::vector<Pattern> patterns_;
};

// A shipped language: its code ("es") and its table's text.
struct LanguageSource {
  std::string_view code;
  std::string_view json;
};

// The player's display settings, with the tables of the shipped languages.
class Display {
 public:
  // The languages the game has, English first (its table lists the keys; it translates nothing).
  // False with a message when a table cannot be read.
  bool SetLanguages(const std::vector<LanguageSource>& sources, std::string* error);
  const std::vector<std::string>& codes() const { return codes_; }
  const std::string& LanguageName(size_t index) const;
  const StringTable* Table(std::string_view code) const;

  // The first of the host's preferred locales ("de-AT", "es_ES.UTF-8", "en") the game has a
  // language for, else English.
  std::string PickLanguage(const std::vector<std::string>& locales) const;
  void SetLanguage(std::string_view code);
  const std::string& language() const { return language_; }
  bool english() const { return table_ == nullptr; }

  // A text as the player reads it: the current language's, or the text itself in English.
  // Results are kept, so a text shown frame after frame is translated once.
  // The reference stays good until TrimShown or a change of language.
  const std::string& Shown(const std::string& text) const;
  // Numbers that change every stroke would fill the kept results: past a bound they start
  // over. Called before a frame's layout, never while one holds a result.
  void TrimShown() const;

  // What the host says: the device's (or browser's) preferred locales, best first, and whether
  // it can vibrate.
  std::vector<std::string> hostLocales;
  bool hapticsAvailable = false;

  // --- numbers, text size and the rest ---
  NumberStyle numbers;
  float textScale = 1;       // larger text: 1.3
  bool safePalette = false;  // blue/orange affordability cues with a mark, not red/green alone
  bool reducedMotion = false;
  bool haptics = false;
  // Bumped at every change, so that what shows a setting redraws.
  unsigned generation = 0;

 private:
  std::vector<std::string> codes_;
  std::vector<std::unique_ptr<StringTable>> tables_;
  std::string language_ = "en";
  const StringTable* table_ = nullptr;  // null in English
  mutable std::unordered_map<std::string, std::string> shown_;
};

}  // namespace engine
