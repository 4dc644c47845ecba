// The play scene's FOUND A NEW TOWN: the button that shows once the town has enough finished
// buildings, the preview of what founding pays, the confirmation, the founding itself (one
// flush, then the play scene anew) and the moment the new town greets the player with its
// diamonds.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/instance.h"
#include "platform/object.h"
#include "platform/ui.h"

class NewTown : public engine::Component {
  ENGINE_COMPONENT(NewTown)
 public:
  // --- set in the scene ---
  // Every building's object name, whose saved part counts a new town sets back to none.
  std::vector<std::string> buildingNames;
  engine::GameObject* foundButton = nullptr;  // shown while founding is possible
  engine::Text* foundLabel = nullptr;         // its label: what founding would pay
  engine::GameObject* pnPreview = nullptr;    // what founding pays and what diamonds do
  engine::Text* previewTxt = nullptr;         // what was built
  engine::Text* previewPaidTxt = nullptr;     // the diamonds it pays, large
  engine::Text* previewBonusTxt = nullptr;    // what the diamonds will do
  engine::GameObject* pnConfirm = nullptr;    // the question before anything is reset
  engine::GameObject* pnFounded = nullptr;    // the new town's first moment
  engine::Text* foundedTxt = nullptr;

  static constexpr engine::ManagerSlot<NewTown> Instance{"NewTown.Instance"};

  void Awake() override;
  void Start() override;
  void Update() override;
  std::span<const engine::Operation> Operations() const override;

  // Opens the preview when founding is possible: the FOUND A NEW TOWN button, and the moment
  // the town is complete.
  void Offer();
  // Whether this town has enough finished buildings to be traded for a new one.
  bool CanFound() const;

  // The panels' buttons.
  void PreviewYes();  // on to the confirmation
  void PreviewNo();
  void ConfirmYes();  // founds the town and starts the play scene anew
  void ConfirmNo();
  void CloseFounded();

 private:
  int buildingCount() const { return static_cast<int>(buildingNames.size()); }
  int labelled_ = -1;  // the diamonds the label shows
  static void Show(engine::GameObject* panel, bool shown);
};
