// The settings' FOREMEN button and its panel: what each foreman does, in play and for the
// earnings while away, what they cost and the coins-or-diamonds switch, each one's button (buy,
// then on and off).
#include "content/screens.h"
#include "flow/foremen.h"
#include "progress/economy.h"

namespace content {

void AddForemenScreen(engine::Engine& e, engine::Transform* settings, engine::Transform* dialogs) {
  // Created before any button, because each one takes this component as the target of its
  // operation.
  auto& foremen = dialogs->gameObject().AddComponent<Foremen>();
  // Looked up once, so an Economy must already be in the scene for this to find it.
  foremen.economy = e.FindObjectOfType<Economy>();
  UiButton(e, "BtnForemen", settings, SettingsSlot(1, 3), palette::kButtonGreen, "FOREMEN", foremen,
           "OpenForemen", 44);
  // Window also sets foremen.panel, which the statement after it uses, so this call has to come
  // first.
  auto* box =
      Window(e, "pnForemen", dialogs, {940, 1560}, "FOREMEN", palette::kText, foremen.panel);
  // Over the settings it was opened from; they come back when it closes.
  foremen.panel->GetComponent<engine::Dialog>()->opensOver = true;
  auto& pay = UiButton(e, "BtnPayWith", box, At({0.5f, 1}, {0, -240}, {600, 150}),
                       palette::kButtonPurple, "PAY WITH: COINS", foremen, "TogglePayWith", 40);
  foremen.payWithTxt = pay.gameObject().GetComponentInChildren<engine::Text>();
  struct Row {
    const char* name;
    const char* what;
    const char* op;
  };
  // The position here is also the index into buttonTxt. The operations are plain strings that the
  // compiler does not check against Foremen, and the line breaks are placed by hand for the 540
  // wide text.
  const Row rows[Foremen::kCount] = {
      {"BUYER",
       "Every 5 s presses the card of the\ncheapest upgrade the balance covers,\nat the BUY "
       "amount of the switch.\nAway: buys nothing; back in play,\nbuys on with what you collect.",
       "PressBuyer"},
      {"CLAIMER",
       "Presses CLAIM on the TIME BONUS,\nthe plain claim, never X2.\nAway: when you come back, "
       "presses\nthe plain COLLECT on Welcome back\n(half the pace, two hours at most).",
       "PressClaimer"},
      {"BUILDER",
       "Presses NEXT on a finished building,\non to the next landscape (not on\nthe last, which "
       "builds on).\nAway: nothing; no building is\nfinished while you are away.",
       "PressBuilder"},
  };
  // Rows start at -350, -670 and -990. Each uses 290 of its 320: 60 for the name and 230 for the
  // text. A fourth would end at -1600, below the 1560 high window.
  float y = -350;
  for (int k = 0; k < Foremen::kCount; ++k) {
    UiText(e, "Name", box, At({0.5f, 1}, {-160, y - 30}, {540, 60}), rows[k].name, 44,
           palette::kGold, engine::TextAlign::kLeft, true);
    ShrinkToFit(UiText(e, "What", box, At({0.5f, 1}, {-160, y - 175}, {540, 230}), rows[k].what, 30,
                       palette::kText, engine::TextAlign::kLeft));
    auto& b =
        UiButton(e, std::string("Btn") + rows[k].op, box, At({0.5f, 1}, {300, y - 130}, {280, 160}),
                 palette::kButtonBlue, "", foremen, rows[k].op, 36);
    // The button's own caption is empty; this separate label shrinks to fit, and its pointer is
    // kept so that the words can be set later.
    foremen.buttonTxt[k] =
        &ShrinkToFit(UiText(e, "Label", &b.transform(), Fill(10, 10, 10, 10), "", 36,
                            palette::kText, engine::TextAlign::kCenter, true));
    y -= 320;
  }
  UiButton(e, "BtnForemenClose", box, At({0.5f, 0}, {0, 110}, {400, 160}), palette::kButtonGreen,
           "CLOSE", foremen, "CloseForemen", 52);
}

}  // namespace content
