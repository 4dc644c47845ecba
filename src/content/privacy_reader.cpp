// The game's own privacy policy: its text (the same as the site's web/site/privacy.html) and
// the panel that pages through it in the game.
#include "content/kit.h"
#include "content/screens.h"
#include "screens/policy_reader.h"

namespace content {

// Built once, on the first call, and kept until the program ends, so the returned reference stays
// valid. Vector order is reading order, and "\n\n" separates paragraphs within a page. The
// sentences are promises about what the game stores and sends, so a change to saving, adverts or
// RESET PROGRESS may need new wording here.
const std::vector<PolicyReader::Page>& PrivacyPages() {
  static const std::vector<PolicyReader::Page> pages = {
      {"What Dig Site keeps",
       "Only your game: coins, levels, upgrades and buildings; your settings (sound, no "
       "adverts, this policy accepted); and, for the earnings while you are away, when you "
       "last played and how fast your dig site earned.\n\nNothing that names you or your "
       "device."},
      {"Where it is kept",
       "On a computer: in the file prefs.sqlite3 in the game's profile folder "
       "(~/.local/share/digsite unless you choose another).\n\nIn a browser: in this site's "
       "IndexedDB storage. The page also keeps a note in local storage so that one tab plays at "
       "a time, and its own files for playing offline."},
      {"Nothing leaves",
       "Dig Site sends your progress and settings nowhere. It has no account, no analytics and "
       "no cookies.\n\nA link such as RATE or MORE opens a web page in your browser only when "
       "you tap it."},
      {"Adverts",
       "Adverts come from two advert networks: one for videos, one for banners and full-screen "
       "adverts. They start only after you accept this policy.\n\nIn this build both networks "
       "are sandboxes inside the game: they show test adverts the game draws itself, connect "
       "to no server and are told nothing about you."},
      {"Your choices",
       "NO ADS turns every advert off.\n\nRESET PROGRESS on the main menu clears your "
       "game and your acceptance of this policy; NO ADS and the sound setting stay.\n\nDeleting "
       "the profile folder, or this site's data in your browser, removes "
       "everything Dig Site kept."},
  };
  return pages;
}

PolicyReader& AddPolicyReader(engine::Engine& e, engine::Transform* parent,
                              const std::string& url) {
  // The reader sits on an object of its own, not on the panel, so deactivating the panel below
  // does not deactivate the component the buttons call.
  auto& reader = e.CreateObject("PolicyReader").AddComponent<PolicyReader>();
  reader.url = url;
  reader.pages = PrivacyPages();
  // Fills the parent with black at 60% opacity; the window is its child, so showing or hiding this
  // one object takes everything with it.
  auto& dim = UiImage(e, "pnPolicyText", parent, Fill(), {0, 0, 0, 0.6f});
  // Over the consent question or the settings it was opened from.
  dim.gameObject().AddComponent<engine::Dialog>().opensOver = true;
  auto* box = &UiImage(e, "Window", &dim.transform(), At({0.5f, 0.5f}, {0, 0}, {960, 1640}),
                       palette::kPanelSolid, 40)
                   .transform();
  reader.heading = &UiText(e, "Heading", box, At({0.5f, 1}, {0, -110}, {880, 110}), "", 62,
                           palette::kGold, engine::TextAlign::kCenter, true);
  // The body has a fixed 860 by 1020 area and no scrolling is set up here, so longer text belongs
  // on another page. With offsets taken as centres, it ends 710 + 510 = 1220 below the window's
  // top, 420 above the bottom, and the paging buttons reach up to 300 + 80 = 380.
  reader.body = &UiText(e, "Body", box, At({0.5f, 1}, {0, -710}, {860, 1020}), "", 50,
                        palette::kText, engine::TextAlign::kLeft);
  reader.pageNumber = &UiText(e, "PageNumber", box, At({0.5f, 0}, {0, 300}, {200, 80}), "", 44,
                              palette::kText, engine::TextAlign::kCenter, true);
  // The last strings name the reader's actions, not the captions: BACK triggers "Previous".
  // Renaming an action means changing it here too.
  reader.previousBtn = &UiButton(e, "BtnPolicyBack", box, At({0.5f, 0}, {-300, 300}, {260, 160}),
                                 palette::kButtonBlue, "BACK", reader, "Previous", 52)
                            .gameObject();
  reader.nextBtn = &UiButton(e, "BtnPolicyNext", box, At({0.5f, 0}, {300, 300}, {260, 160}),
                             palette::kButtonBlue, "NEXT", reader, "Next", 52)
                        .gameObject();
  reader.closeButton = &UiButton(e, "BtnPolicyClose", box, At({0.5f, 0}, {0, 110}, {560, 160}),
                                 palette::kButtonGreen, "CLOSE", reader, "Close", 52);
  // Hidden only once the whole window is built, so the panel starts closed.
  dim.gameObject().SetActive(false);
  reader.panel = &dim.gameObject();
  return reader;
}

// Moves the panel to the end of its parent's children, so that it lies over siblings added after
// it. Does nothing if the reader has no panel.
void RaisePolicyPanel(PolicyReader& reader) {
  if (!reader.panel) return;
  // Read before detaching, since afterwards the panel no longer knows its parent.
  engine::Transform* parent = reader.panel->transform().parent();
  reader.panel->transform().SetParent(nullptr, false);
  reader.panel->transform().SetParent(parent, false);
}

}  // namespace content
