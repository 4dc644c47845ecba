/*
 * Shows a text in the first of three ways that applies: an outside address, a site page, or a
 * panel of pages. Open picks the way; Next and Previous go through Show, which keeps the page
 * index in range and refreshes texts and buttons together.
 */
#include "screens/policy_reader.h"

#include <algorithm>

#include "platform/engine.h"

std::span<const engine::Operation> PolicyReader::Operations() const {
  static const engine::Operation ops[] = {
      engine::Op<&PolicyReader::Open>("Open"),
      engine::Op<&PolicyReader::Next>("Next"),
      engine::Op<&PolicyReader::Previous>("Previous"),
      engine::Op<&PolicyReader::Close>("Close"),
  };
  return ops;
}

void PolicyReader::Open() {
  if (!url.empty()) {
    engine().app().OpenURL(url);
    return;
  }
  if (engine().app().OpenSitePage(sitePage)) return;
  Show(0);
  if (panel) panel->SetActive(true);
}

void PolicyReader::Next() {
  Show(page_ + 1);
}

void PolicyReader::Previous() {
  Show(page_ - 1);
}

void PolicyReader::Close() {
  if (panel) panel->SetActive(false);
}

void PolicyReader::Show(int page) {
  if (pages.empty()) return;
  // Previous on the first page stays at index 0, and Next on the last of 3 pages stays at index 2.
  page_ = std::clamp(page, 0, static_cast<int>(pages.size()) - 1);
  const Page& p = pages[static_cast<size_t>(page_)];
  if (heading) heading->text = p.heading;
  if (body) body->text = p.body;
  if (pageNumber)
    pageNumber->text = std::to_string(page_ + 1) + " / " + std::to_string(pages.size());
  if (previousBtn) previousBtn->SetActive(page_ > 0);
  if (nextBtn) nextBtn->SetActive(page_ + 1 < static_cast<int>(pages.size()));
}
