// The privacy policy, for reading before accepting it: a publisher's own page where the scene
// names one; else the game's own text, as a page of the game's site beside a browser page, or
// in the game as a panel of pages (a desktop window has no site).
#pragma once

#include <span>
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/object.h"
#include "platform/ui.h"

class PolicyReader : public engine::Component {
  ENGINE_COMPONENT(PolicyReader)
 public:
  struct Page {
    std::string heading;
    std::string body;
  };

  // --- set in the scene ---
  std::string url;                        // a publisher's own policy page; empty: the game's text
  std::string sitePage = "privacy.html";  // the game's site's page with the same text
  std::vector<Page> pages;
  engine::GameObject* panel = nullptr;  // a dialog; its texts and buttons below
  engine::Text* heading = nullptr;
  engine::Text* body = nullptr;
  engine::Text* pageNumber = nullptr;
  engine::GameObject* previousBtn = nullptr;
  engine::GameObject* nextBtn = nullptr;
  engine::Button* closeButton = nullptr;  // the way out, for the back button

  std::span<const engine::Operation> Operations() const override;

  void Open();
  void Next();
  void Previous();
  void Close();
  int page() const { return page_; }

 private:
  void Show(int page);
  int page_ = 0;
};
