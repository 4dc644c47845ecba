// Lets a callback held by an advert network tell whether the component that handed it over
// still exists. A copy of the component (made from a template) gets a token of its own.
#pragma once

#include <memory>

namespace Tavlin {

class LifeToken {
 public:
  LifeToken() = default;
  LifeToken(const LifeToken&) {}
  LifeToken& operator=(const LifeToken&) { return *this; }
  std::weak_ptr<int> Watch() const { return token_; }

 private:
  std::shared_ptr<int> token_ = std::make_shared<int>(0);
};

}  // namespace Tavlin
