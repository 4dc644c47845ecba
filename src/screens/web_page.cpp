/*
 * Passes url unchanged to the app's OpenURL.
 */
#include "screens/web_page.h"

#include "platform/engine.h"

std::span<const engine::Operation> WebPage::Operations() const {
  // Static, because the returned span only points at this array.
  static const engine::Operation ops[] = {engine::Op<&WebPage::Open>("Open")};
  return ops;
}

void WebPage::Open() {
  engine().app().OpenURL(url);
}
