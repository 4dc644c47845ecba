// The languages the game ships, English first: their string tables (data/lang/CODE.json), built
// into the game.
#pragma once

#include <vector>

#include "platform/display.h"

namespace content {

const std::vector<engine::LanguageSource>& LanguageSources();

}  // namespace content
