// What the store fuzz targets share: a scratch folder for store files, the names of every key
// the game keeps, and a short headless game of the real play scene on a given store file.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace fuzz {

// An empty folder of this process for the store file (and anything moved aside beside it);
// emptied again at each call.
std::filesystem::path FreshStoreFile();

// Every key of the saved progress, the per-building part counts included.
const std::vector<std::string>& KnownKeys();

// Opens the store on `file`, loads "GamePlay" and plays `frames` frames of 1/60 s with the
// greedy bot pressing the HUD's buttons, flushing the store as the headless game does.
void PlayOn(const std::filesystem::path& file, int frames);

}  // namespace fuzz
