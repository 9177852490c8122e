#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fleet/fleet_secrets.h"
#include "fleet/inventory.h"

namespace mivo::cli {

// The secrets file of plan, export, apply and rollback (--secrets), in the bench's format:
// lines for every phone, then [group NAME] and [MAC] sections (a file without sections is
// the flat format). Which lines a phone gets is known once it answered with its MAC
// address; its group is the Group of its row in --inventory.
class PhoneSecrets {
 public:
  // Reads the secrets file `path` (ReadSecretsFile) and, when `inventory` is not empty, the
  // inventory. Returns kExitOk with `secrets` set, or the status to end with after the
  // message (kExitFile: a file that cannot be read or is refused; kExitBadLines: an
  // inventory with errors). Without an inventory a [group NAME] section applies to no
  // phone, which it says once on standard error.
  static int Read(const std::string& path, const std::string& inventory,
                  std::optional<PhoneSecrets>& secrets);

  // The configuration lines for the phone `mac` (as NormalizeMac writes it), in the order
  // they apply: every phone's, its group's, its own. When group sections exist and the
  // phone is not in the inventory, says once on standard error that none of them applies.
  std::string LinesFor(std::string_view mac) const;

 private:
  PhoneSecrets(fleet::FleetSecrets secrets, std::string path)
      : m_secrets(std::move(secrets)), m_path(std::move(path)) {}

  fleet::FleetSecrets m_secrets;
  std::string m_path;
  std::optional<fleet::Inventory> m_inventory;
};

}  // namespace mivo::cli
