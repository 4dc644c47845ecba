/*
 * Keeps a list of all live manager fields, so that Forget can null those pointing at a component
 * that is going away. A missing manager or signal receiver is either thrown as a ScriptFault,
 * which ends the running operation, or reported through the caller's engine, after which the
 * caller goes on.
 */
#include "platform/instance.h"

#include <algorithm>
#include <vector>

#include "platform/engine.h"
#include "platform/signal.h"

namespace engine {

namespace {
// Every manager field of the program; a handful, so clearing them is a short scan.
std::vector<InstanceRefBase*>& Registry() {
  // Built on first use, so static fields in any source file can register whatever their
  // initialisation order, and it outlives them at exit.
  static std::vector<InstanceRefBase*> refs;
  return refs;
}
}  // namespace

InstanceRefBase::InstanceRefBase(const char* name) : name_(name) {
  Registry().push_back(this);
}

InstanceRefBase::~InstanceRefBase() {
  auto& r = Registry();
  r.erase(std::remove(r.begin(), r.end(), this), r.end());
}

void InstanceRefBase::Missing() const {
  throw ScriptFault(std::string(name_) + " is missing in this scene");
}

bool InstanceRefBase::Check(const Component& caller, const char* operation) const {
  if (target_) return true;
  caller.engine().ReportFault(&caller, operation,
                              (std::string(name_) + " is missing in this scene").c_str());
  return false;
}

void InstanceRefBase::Forget(const Component* c) {
  for (InstanceRefBase* r : Registry())
    if (r->target_ == c) r->target_ = nullptr;
}

void SignalBase::ReportMissing(const Component& caller, const char* operation) const {
  caller.engine().ReportFault(&caller, operation,
                              (std::string(receiver_) + " is missing in this scene").c_str());
}

void SignalBase::ThrowMissing() const {
  throw ScriptFault(std::string(receiver_) + " is missing in this scene");
}

}  // namespace engine
