// The UI as a player sees it, as JSON: every visible piece of the loaded scene's UI, laid out
// at the current screen size, with its window-pixel rectangle and, for a button, whether a tap
// reaches it and which operations it runs. Layout tests read it; tools can drive the game by it.
//
// Shape:
//   {"scene": "GamePlay", "time": 56.0, "frame": 3360, "width": 540, "height": 960,
//    "safeArea": {"x":..,"y":..,"w":..,"h":..},
//    "dialogs": [{"name": "pnLevelComplete", "shown": true}, {"name": .., "shown": false}],
//    "elements": [{"name": "BtnClaim", "path": "HUD/pnLevelComplete/Window/BtnClaim",
//                  "kind": "button", "text": "CLAIM", "rect": {"x":..,"y":..,"w":..,"h":..},
//                  "canvas": "HUD", "opacity": 1, "color": [r, g, b, a],
//                  "dialog": "pnLevelComplete",
//                  "covered": false, "interactable": true, "pressable": true, "readyIn": 0,
//                  "operations": ["ClaimReward"]}, ...]}
// pressable: a tap at the centre reaches the button; covered: the dimmed screen of a dialog
// shown above lies over the element's centre; readyIn: seconds until its freshly shown dialog
// takes taps. A text (not a button) also has "textBox": the box its lines take as the screen
// lays them out, inside "rect" when the text fits.
// Rectangles are window pixels with the origin at the top-left corner, as pointer events use;
// elements come in drawing order (later ones on top).
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace engine {
class Engine;
}

namespace session {

nlohmann::ordered_json UiDump(engine::Engine& engine);

// Writes UiDump to `path`. False with a message when the file cannot be written.
bool WriteUiDump(engine::Engine& engine, const std::string& path, std::string* error);

}  // namespace session
