// FOUND A NEW TOWN: preview, confirmation, founding and the new town's first moment.
#include "flow/new_town.h"

#include "platform/engine.h"
#include "platform/number_format.h"
#include "progress/keys.h"
#include "progress/town.h"

std::span<const engine::Operation> NewTown::Operations() const {
  static const engine::Operation ops[] = {
      engine::Op<&NewTown::Offer>("OfferNewTown"),
      engine::Op<&NewTown::PreviewYes>("PreviewYes"),
      engine::Op<&NewTown::PreviewNo>("PreviewNo"),
      engine::Op<&NewTown::ConfirmYes>("FoundNewTown"),
      engine::Op<&NewTown::ConfirmNo>("ConfirmNo"),
      engine::Op<&NewTown::CloseFounded>("CloseFounded"),
  };
  return ops;
}

void NewTown::Awake() {
  Instance.Set(*this);
}

void NewTown::Show(engine::GameObject* panel, bool shown) {
  if (panel) panel->SetActive(shown);
}

void NewTown::Start() {
  // The first start of a town just founded: its diamonds, once.
  engine::PrefStore& prefs = engine().prefs();
  // The stored payment doubles as the marker of a fresh founding: above zero the greeting is due,
  // and clearing it makes later starts of the same town return early. Nothing is added to the
  // total here; it is shown as stored.
  const int paid = prefs.GetInt(keys::kFoundingPaid, keys::kFoundingPaidDefault);
  if (paid <= 0) return;
  prefs.SetInt(keys::kFoundingPaid, 0);
  // The count is one behind the town's number: a stored 2 is greeted as town 3.
  const int towns = prefs.GetInt(keys::kTownCount, keys::kTownCountDefault);
  const int diamonds = prefs.GetInt(keys::kDiamondsTotal, keys::kDiamondsTotalDefault);
  if (foundedTxt)
    foundedTxt->text = "Town " + engine::FormatInt(towns + 1) + " is founded\n+" +
                       engine::FormatInt(paid) + " diamonds, " + engine::FormatInt(diamonds) +
                       " in all\nEvery payment " + town::BonusText(diamonds);
  Show(pnFounded, true);
  engine().log().Info("New town " + engine::FormatInt(towns + 1) + " founded with " +
                      engine::FormatInt(diamonds) + " diamonds");
}

// Founding is possible as soon as the finished buildings are worth at least one diamond. The
// button, the preview and the final confirmation all ask this same question.
bool NewTown::CanFound() const {
  return town::DiamondsFor(town::FinishedBuildings(engine().prefs(), buildingCount())) > 0;
}

void NewTown::Update() {
  // One store read a frame; the button waits while a panel of its own is open.
  const bool open =
      (pnPreview && pnPreview->activeSelf()) || (pnConfirm && pnConfirm->activeSelf());
  const bool want = !open && CanFound();
  // SetActive is called only when the wanted state differs from the current one.
  if (foundButton && foundButton->activeSelf() != want) foundButton->SetActive(want);
  if (want && foundLabel) {
    const int paid = town::Preview(engine().prefs(), buildingCount()).diamondsPaid;
    // labelled_ starts at -1, so a first payment of 4 is written at once; after that the text is
    // rebuilt only when the amount changes.
    if (paid != labelled_) {
      labelled_ = paid;
      foundLabel->text = "FOUND A NEW TOWN\n+" + engine::FormatInt(paid) + " diamonds";
    }
  }
}

void NewTown::Offer() {
  if (!CanFound()) return;
  const town::Founding f = town::Preview(engine().prefs(), buildingCount());
  // The bonus is described for the total after founding: 6 diamonds held and 4 paid give 10.
  const int after = f.diamondsBefore + f.diamondsPaid;
  const int finished = town::FinishedBuildings(engine().prefs(), buildingCount());
  // Upgrade goals are mentioned only when they pay something; 1 reads "upgrade goal" and 2 reads
  // "upgrade goals".
  if (previewTxt)
    previewTxt->text = f.milestoneDiamonds > 0
                           ? engine::FormatInt(finished) + " buildings + " +
                                 engine::FormatInt(f.milestoneDiamonds) + " upgrade goal" +
                                 (f.milestoneDiamonds > 1 ? "s" : "") + " pay"
                           : "This town's " + engine::FormatInt(finished) + " buildings pay";
  if (previewPaidTxt) previewPaidTxt->text = "+" + engine::FormatInt(f.diamondsPaid) + " diamonds";
  if (previewBonusTxt)
    previewBonusTxt->text = "Every payment " + town::BonusText(after) + " with " +
                            engine::FormatInt(after) + " diamonds\n(each diamond +" +
                            engine::FormatInt(town::kDiamondBonusPercent) + "%)";
  Show(pnPreview, true);
}

// Nothing is founded yet: this only swaps one panel for the other, and town::Found is called from
// ConfirmYes alone.
void NewTown::PreviewYes() {
  Show(pnPreview, false);
  Show(pnConfirm, true);
}

void NewTown::PreviewNo() {
  Show(pnPreview, false);
}

void NewTown::ConfirmNo() {
  Show(pnConfirm, false);
}

void NewTown::ConfirmYes() {
  Show(pnConfirm, false);
  // A press the town can no longer honour (another press already founded) founds nothing.
  if (!CanFound()) return;
  // Founding works on the stored preferences, not on the running scene. Loading the active scene
  // again below brings up a new component whose Start reads them afresh, which is why this has to
  // come before the load.
  const town::Founding f = town::Found(engine().prefs(), buildingNames);
  engine().log().Info("Founding town " + engine::FormatInt(f.townsAfter + 1) + ": +" +
                      engine::FormatInt(f.diamondsPaid) + " diamonds");
  // Last: a press between frames loads at once and this scene is gone afterwards.
  engine().LoadScene(engine().activeSceneName());
}

void NewTown::CloseFounded() {
  Show(pnFounded, false);
}
