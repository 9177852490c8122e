/*
 * Routes a window notification to the matching hook after checking that the variant holds the
 * argument type the hint needs. Link-state hints pass the caller's state instead.
 */
#include "operations/operation_hooks.h"

namespace mivo::operations {

bool DispatchHint(OperationHooks& hooks, UpdateHint hint, const HintArgument& argument,
                  link::PhoneLinkState state) {
  switch (hint) {
    case UpdateHint::kPhoneReply:
      if (const auto* reply = std::get_if<PhoneReply>(&argument)) {
        hooks.OnPhoneReply(*reply);
        return true;
      }
      return false;
    case UpdateHint::kTftpEvent:
      if (const auto* kind = std::get_if<TransferKind>(&argument)) {
        hooks.OnTftpEvent(*kind);
        return true;
      }
      return false;
    case UpdateHint::kLinkStateChanged:
      hooks.OnLinkStateChanged(state);
      return true;
    // These hints belong to the windows themselves.
    case UpdateHint::kInitialUpdate:
    case UpdateHint::kSettingsReplaced:
    case UpdateHint::kAppSettingsRefreshed:
      return false;
  }
  // Reached only for a value outside the enumerators.
  return false;
}

}  // namespace mivo::operations
