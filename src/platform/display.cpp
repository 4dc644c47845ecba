// The player's display settings and the string tables of the shipped languages.
#include "platform/display.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <nlohmann/json.hpp>

namespace engine {

namespace {

// The length of the number that starts text[at]: digits with their separators, a sign, an
// exponent and a short form's suffix ("-12.5", "1,234", "4.56M", "1.23e9", "340Ud"); 0 for none.
size_t NumberAt(std::string_view text, size_t at) {
  size_t i = at;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  // Set after the sign, so a sign alone, or one followed by a separator as in "-,5", counts as no
  // number.
  const size_t digits_from = i;
  while (i < text.size()) {
    const char c = text[i];
    const bool digit = std::isdigit(static_cast<unsigned char>(c)) != 0;
    // A separator counts only between digits ("1,234" but not "12, then").
    const bool joins = (c == '.' || c == ',') && i > digits_from && i + 1 < text.size() &&
                       std::isdigit(static_cast<unsigned char>(text[i + 1])) != 0;
    if (!digit && !joins) break;
    ++i;
  }
  if (i == digits_from) return 0;
  // An exponent counts only if a digit follows it: "1.23e9" moves i from 4 to 6, while "5e-" stays
  // the number "5". A plus sign in the exponent is not taken.
  if (i + 1 < text.size() && text[i] == 'e' &&
      (std::isdigit(static_cast<unsigned char>(text[i + 1])) || text[i + 1] == '-')) {
    size_t j = i + 1;
    if (text[j] == '-') ++j;
    const size_t e_from = j;
    while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
    if (j > e_from) i = j;
  }
  // The short form's suffixes, longest first.
  static constexpr std::string_view kSuffixes[] = {"Qa", "Qi", "Sx", "Sp", "Oc", "No",
                                                   "Dc", "Ud", "K",  "M",  "B",  "T"};
  // At the end of the text substr gives an empty view, which equals no suffix. "340Ud" returns 5,
  // but "12Mon" returns 2 because a letter follows the M.
  for (std::string_view s : kSuffixes)
    if (text.substr(i, s.size()) == s) {
      const size_t end = i + s.size();
      // "No" of "Now" is no suffix: a suffix ends the word.
      if (end < text.size() && std::isalpha(static_cast<unsigned char>(text[end]))) continue;
      i = end;
      break;
    }
  return i - at;
}

}  // namespace

bool StringTable::Parse(std::string_view json, std::string* error) {
  const auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  // With exceptions turned off, malformed input comes back as a discarded value, tested on the
  // next line.
  const nlohmann::json j = nlohmann::json::parse(json, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return fail("not a JSON object");
  if (!j.contains("language") || !j["language"].is_string()) return fail("no \"language\" name");
  name_ = j["language"].get<std::string>();
  plural_one_other_ = j.value("plural", std::string("one-other")) == "one-other";
  if (!j.contains("texts") || !j["texts"].is_object()) return fail("no \"texts\" object");
  // A plain string fills only the "other" form; the empty "one" later tells Fill that there is no
  // singular to choose.
  for (const auto& [key, value] : j["texts"].items()) {
    Forms forms;
    if (value.is_string()) {
      forms.other = value.get<std::string>();
    } else if (value.is_object() && value.contains("one") && value.contains("other") &&
               value["one"].is_string() && value["other"].is_string()) {
      forms.one = value["one"].get<std::string>();
      forms.other = value["other"].get<std::string>();
    } else {
      return fail("the text of \"" + key + "\" is neither a string nor {one, other}");
    }
    // A key without placeholders is looked up whole. No number can select a form for it, so only
    // "other" is kept.
    if (key.find("{n}") == std::string::npos && key.find("{s}") == std::string::npos) {
      exact_[key] = forms.other;
      continue;
    }
    // Splits the key at its placeholders. "Level No. {n}" becomes the literals "Level No. " and ""
    // around one number slot.
    Pattern p;
    p.key = key;
    p.forms = forms;
    std::string literal;
    for (size_t i = 0; i < key.size(); ++i) {
      if (key.compare(i, 3, "{n}") == 0 || key.compare(i, 3, "{s}") == 0) {
        p.literals.push_back(literal);
        literal.clear();
        p.text_slot.push_back(key[i + 1] == 's');
        p.slots.push_back(static_cast<int>(p.slots.size()));
        i += 2;
      } else {
        literal += key[i];
      }
    }
    // Added even when empty, so there is one literal more than there are slots; MatchPattern reads
    // that last one after the final slot.
    p.literals.push_back(literal);
    patterns_.push_back(std::move(p));
  }
  // Longer keys first, so that "Level No. {n}" wins over "{n}".
  std::stable_sort(patterns_.begin(), patterns_.end(),
                   [](const Pattern& a, const Pattern& b) { return a.key.size() > b.key.size(); });
  return true;
}

std::vector<std::string> StringTable::Keys() const {
  std::vector<std::string> keys;
  for (const auto& [k, v] : exact_) keys.push_back(k);
  for (const Pattern& p : patterns_) keys.push_back(p.key);
  std::sort(keys.begin(), keys.end());
  return keys;
}

// Fills `got` with the slot values in key order and leaves it empty when nothing matches. For the
// key "{s}: {n}" and the text "Gold: 12K", the text slot grows from "G" to "Gold" until ": "
// follows, then the number slot takes "12K" and the text is used up.
bool StringTable::MatchPattern(const Pattern& p, std::string_view text,
                               std::vector<std::string>& got) const {
  // Slot by slot from the left: a number takes the whole number there; a text takes the
  // shortest run after which the rest matches.
  const std::function<bool(size_t, size_t)> match = [&](size_t slot, size_t at) -> bool {
    const std::string& lit = p.literals[slot];
    // `at` never passes the end of the text, so compare cannot throw; a literal longer than what
    // remains just fails to match.
    if (text.compare(at, lit.size(), lit) != 0) return false;
    at += lit.size();
    if (slot == p.slots.size()) return at == text.size();
    if (!p.text_slot[slot]) {
      // The number is not shortened to make the rest fit: the key "{n}K" does not match "5K",
      // since NumberAt has already taken the K.
      const size_t n = NumberAt(text, at);
      if (n == 0) return false;
      got.emplace_back(text.substr(at, n));
      if (match(slot + 1, at + n)) return true;
      got.pop_back();
      return false;
    }
    // Starts one character on, so a text slot is never empty.
    for (size_t end = at + 1; end <= text.size(); ++end) {
      got.emplace_back(text.substr(at, end - at));
      if (match(slot + 1, end)) return true;
      got.pop_back();
    }
    return false;
  };
  got.clear();
  return match(0, 0);
}

std::string StringTable::Fill(const Forms& forms, const std::vector<std::string>& values,
                              const Pattern& p) const {
  // The first number slot alone decides the form, and only when it reads exactly "1": "1K" and
  // "1.0" take "other".
  const std::string* form = &forms.other;
  if (!forms.one.empty())
    for (size_t i = 0; i < values.size(); ++i)
      if (!p.text_slot[i]) {
        if (plural_one_other_ && values[i] == "1") form = &forms.one;
        break;
      }
  std::string out;
  // A form names slots by one digit, counted from 0 in key order, so a translation may reorder or
  // repeat them. With the values "Gold" and "12K", the form "{1} {0}" gives "12K", a space and the
  // translation of "Gold".
  for (size_t i = 0; i < form->size(); ++i) {
    const char c = (*form)[i];
    if (c == '{' && i + 2 < form->size() && (*form)[i + 2] == '}' &&
        std::isdigit(static_cast<unsigned char>((*form)[i + 1]))) {
      const size_t slot = static_cast<size_t>((*form)[i + 1] - '0');
      // Numbers go in as they were matched, while text slots are translated in their turn. A digit
      // beyond the last slot adds nothing.
      if (slot < values.size()) out += p.text_slot[slot] ? Translate(values[slot]) : values[slot];
      i += 2;
      continue;
    }
    out += c;
  }
  return out;
}

std::string StringTable::Translate(std::string_view text, bool* found) const {
  // Assumed true here; only the line-by-line and untranslated endings below set it again.
  if (found) *found = true;
  if (auto it = exact_.find(std::string(text)); it != exact_.end()) return it->second;
  std::vector<std::string> values;
  for (const Pattern& p : patterns_)
    if (MatchPattern(p, text, values)) return Fill(p.forms, values, p);
  // A text of several lines, each a key of its own.
  if (text.find('\n') != std::string_view::npos) {
    std::string out;
    bool all = true;
    size_t from = 0;
    for (;;) {
      // On the last line `end` is npos, and substr cuts the huge length down to what is left.
      // Blank lines count as found and keep their line break.
      const size_t end = text.find('\n', from);
      const std::string_view line = text.substr(from, end - from);
      bool line_found = line.empty();
      if (!line.empty()) out += Translate(line, &line_found);
      all = all && line_found;
      if (end == std::string_view::npos) break;
      out += '\n';
      from = end + 1;
    }
    if (found) *found = all;
    return out;
  }
  // What holds no letter (a number, "II", "$ 1.2K" minus its key) reads the same everywhere.
  if (found)
    *found = std::none_of(text.begin(), text.end(),
                          [](char c) { return std::isalpha(static_cast<unsigned char>(c)); });
  return std::string(text);
}

bool Display::SetLanguages(const std::vector<LanguageSource>& sources, std::string* error) {
  codes_.clear();
  tables_.clear();
  for (const LanguageSource& s : sources) {
    auto table = std::make_unique<StringTable>();
    std::string why;
    if (!table->Parse(s.json, &why)) {
      if (error) *error = "the " + std::string(s.code) + " string table: " + why;
      return false;
    }
    // Code and table are added together and only after a good parse, so both lists share one
    // index. A failure returns with the earlier sources already loaded.
    codes_.emplace_back(s.code);
    tables_.push_back(std::move(table));
  }
  // Clearing the tables destroyed the one table_ pointed to, so the current language is looked up
  // again among the new ones.
  SetLanguage(language_);
  return true;
}

const std::string& Display::LanguageName(size_t index) const {
  static const std::string kNone;
  return index < tables_.size() ? tables_[index]->name() : kNone;
}

// The pointer is borrowed from tables_ and ends with the next SetLanguages.
const StringTable* Display::Table(std::string_view code) const {
  for (size_t i = 0; i < codes_.size(); ++i)
    if (codes_[i] == code) return tables_[i].get();
  return nullptr;
}

std::string Display::PickLanguage(const std::vector<std::string>& locales) const {
  // Locales are tried in order by their leading letters in lower case: "de_AT.UTF-8" is looked up
  // as "de". One without a table is passed over.
  for (const std::string& locale : locales) {
    std::string code;
    for (char c : locale) {
      if (!std::isalpha(static_cast<unsigned char>(c))) break;
      code += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (code.empty()) continue;
    if (Table(code)) return code;
  }
  return "en";
}

void Display::SetLanguage(std::string_view code) {
  const StringTable* t = Table(code);
  // A code without a table falls back to English. English has a null table_ even if one was
  // loaded, so Shown returns its texts unchanged.
  language_ = t ? std::string(code) : "en";
  table_ = language_ == "en" ? nullptr : t;
  // The cache holds texts of the previous language.
  shown_.clear();
  // Separators as the language writes numbers: 1,234.5 in English, 1.234,5 in German and
  // Spanish. The short form keeps its own invariant point.
  const bool comma = language_ == "de" || language_ == "es";
  numbers.thousands = comma ? "." : ",";
  numbers.decimal = comma ? "," : ".";
  ++generation;
}

const std::string& Display::Shown(const std::string& text) const {
  // Here the result is the caller's own string, so it lives no longer than the argument. Otherwise
  // it refers to a cache entry, which lasts until SetLanguage or TrimShown clears the cache.
  if (!table_) return text;
  if (auto it = shown_.find(text); it != shown_.end()) return it->second;
  return shown_.emplace(text, table_->Translate(text)).first->second;
}

void Display::TrimShown() const {
  // Clearing ends the references Shown gave out, so none may be in use at this call. The cache is
  // emptied whole from 4097 entries on.
  if (shown_.size() > 4096) shown_.clear();
}

}  // namespace engine
