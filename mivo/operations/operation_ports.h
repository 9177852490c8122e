#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "link/tftp_server.h"
#include "ports/command_ids.h"

// Ports of the export, import and firmware operations besides the shared ones of
// mivo/ports. GUI thread only; calls marked modal run a nested event loop.

namespace mivo::operations {

// The running TFTP server as an operation watches it. When no server runs, the kind is
// Idle and both counts are 0.
class TftpProgressSource {
 public:
  virtual ~TftpProgressSource() = default;
  virtual link::TransferKind Kind() const = 0;
  virtual std::uint64_t CurrentBlock() const = 0;
  virtual std::uint64_t TotalBlocks() const = 0;
  // Whether the transfer that ended last ended complete rather than failed (retries spent,
  // an ERROR packet, a wrong block). Asked at the kind 0 event; true when no server runs.
  virtual bool LastTransferComplete() const = 0;
  // Read requests the server refused so far (no transfer started); 0 when no server runs.
  virtual std::uint64_t RefusedReadRequests() const = 0;
  // Returns the server's transfer to idle (the phone rejected what it was sent).
  virtual void ResetTransfer() = 0;
};

// The files the TFTP server may send from disk besides the settings text. An operation
// offers the files it names to the phone and withdraws them when it ends.
class FileOfferPort {
 public:
  virtual ~FileOfferPort() = default;
  // Serves the file at `path` when the phone asks for `name` (after '\' became '/').
  virtual void Offer(const std::string& name, const std::string& path) = 0;
  virtual void WithdrawAll() = 0;
};

// The progress bar of an import or export in the main window's status bar.
class TransferProgressPort {
 public:
  virtual ~TransferProgressPort() = default;
  // Shows the bar with the range 0..total, at 0.
  virtual void ShowProgress(std::uint64_t total) = 0;
  virtual void MoveProgress(std::uint64_t position) = 0;
  // Removes the bar, restores the status bar text and redraws the status bar.
  virtual void RemoveProgress() = 0;
};

// The "Phone Unknown Settings" dialog: the settings the phone rejected, one per line
// (CR LF). Modal.
class UnknownSettingsPort {
 public:
  virtual ~UnknownSettingsPort() = default;
  virtual void ShowUnknownSettings(std::string_view text) = 0;
};

// Commands an operation issues to the main window, as the user would from its menu.
class MainWindowCommands {
 public:
  virtual ~MainWindowCommands() = default;
  // The Login command: while off-line it connects (an automatic login when the admin
  // login flag is 1). May open the connecting dialog, so events can re-enter.
  virtual void IssueLoginCommand() = 0;
};

// The progress bar and status text of the "Upload Firmware Image" window.
class FirmwareProgressPort {
 public:
  virtual ~FirmwareProgressPort() = default;
  // Shows bar and status text; the bar's range is 0..total, at 0; the path field, "...",
  // "OK" and "Cancel" are disabled.
  virtual void ShowFirmwareProgress(std::uint64_t total) = 0;
  virtual void MoveFirmwareProgress(std::uint64_t position, std::string_view statusText) = 0;
  // Sets the status text alone.
  virtual void SetFirmwareStatus(std::string_view statusText) = 0;
  // Hides bar and status text and enables the path field and the buttons again.
  virtual void HideFirmwareProgress() = 0;
};

}  // namespace mivo::operations
