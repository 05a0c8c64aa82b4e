#include "ui/handler_guard.h"

namespace brenquil {
namespace {

HandlerErrorReporter& reporter() {
  static HandlerErrorReporter installed;
  return installed;
}

}  // namespace

void SetHandlerErrorReporter(HandlerErrorReporter r) { reporter() = std::move(r); }

void RunGuarded(const std::function<void()>& handler) {
  if (!reporter()) {
    handler();
    return;
  }
  try {
    handler();
  } catch (const std::exception& e) {
    reporter()(e);
  }
}

}  // namespace brenquil
