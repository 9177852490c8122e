#pragma once

#include <cstdint>

#include "link/phone_link_status.h"
#include "operations/operation_ports.h"
#include "ports/timer_port.h"

namespace mivo::operations {

// The progress display of an import (timer 13) or export (timer 14): the bar in the
// status bar follows the TFTP server's block while the transfer runs, and removes itself
// once the transfer and the busy state have both ended, or after 500 ticks when only one
// of them has. GUI thread only; never opens a dialog.
class TransferProgress {
 public:
  static constexpr int kImportTimer = 13;
  static constexpr int kExportTimer = 14;
  static constexpr int kTickMs = 10;
  static constexpr int kTicksBeforeRemoval = 500;

  TransferProgress(TimerPort& timers, TransferProgressPort& bar, const TftpProgressSource& tftp,
                   const link::PhoneLink& link)
      : m_timers(timers), m_bar(bar), m_tftp(tftp), m_link(link) {}

  // Progress current and total (blocks), as the operation sets them from the server or
  // the import indication.
  std::uint64_t current = 0;
  std::uint64_t total = 0;
  // The last transfer kind reported.
  TransferKind kind = TransferKind::Idle;
  // Set by an export that carries a firmware image; cleared by Remove.
  bool firmwareWithExport = false;

  // Remembers the transfer kind of a TFTP event.
  void RememberKind(TransferKind transferKind) { kind = transferKind; }
  // Shows the bar (range 0..total) and starts the timer when current is below total.
  void StartIfBehind(int timerId);
  // Moves the bar to its end (the confirmation arrived).
  void MoveToEnd();
  // Entry point of timers 13 and 14.
  void OnTimer(int id);
  // Clears the counts, the kind and the firmware flag, stops both timers and removes
  // the bar. Harmless when nothing is shown.
  void Remove();

  bool IsShown() const { return m_shown; }

 private:
  TimerPort& m_timers;
  TransferProgressPort& m_bar;
  const TftpProgressSource& m_tftp;
  const link::PhoneLink& m_link;
  bool m_shown = false;
  int m_importTicks = 0;
  int m_exportTicks = 0;
};

}  // namespace mivo::operations
