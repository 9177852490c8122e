/*
 * Drives the status-bar progress of a transfer. StartIfBehind shows the bar and starts a periodic
 * timer. OnTimer moves the bar to the TFTP server's current block while the link is in the
 * matching moving state, and Remove resets every count and flag, stops both timers and takes the
 * bar away.
 */
#include "operations/transfer_progress.h"

namespace mivo::operations {

using link::PhoneLinkState;

void TransferProgress::StartIfBehind(int timerId) {
  // Clamps total to at least 1, so the bar never gets an empty range.
  if (total < 1) total = 1;
  if (current >= total) return;
  m_bar.ShowProgress(total);
  m_shown = true;
  m_timers.StartTimer(timerId, kTickMs);
}

void TransferProgress::MoveToEnd() {
  if (m_shown) m_bar.MoveProgress(total);
}

void TransferProgress::OnTimer(int id) {
  if (id != kImportTimer && id != kExportTimer) return;
  const PhoneLinkState state = m_link.GetLinkState();
  const PhoneLinkState moving =
      id == kImportTimer ? PhoneLinkState::ImportReceiving : PhoneLinkState::ExportSending;
  // The bar only moves forward; a lower block number is ignored.
  if (state == moving && m_tftp.CurrentBlock() > current) {
    current = m_tftp.CurrentBlock();
    if (m_shown) m_bar.MoveProgress(current);
  }
  const bool busy = link::IsBusyGroup(state);
  // Neither a transfer nor a busy link: remove at once.
  if (kind == TransferKind::Idle && !busy) {
    Remove();
    return;
  }
  // Transfer and busy link both still active: keep waiting. Otherwise only one of them has ended,
  // and the tick counter runs.
  if (kind != TransferKind::Idle && busy) return;
  int& ticks = id == kImportTimer ? m_importTicks : m_exportTicks;
  // Removal follows after 500 ticks; at 10 ms a tick that is about 5 seconds. Each timer has its
  // own counter.
  if (++ticks < kTicksBeforeRemoval) return;
  ticks = 0;
  Remove();
}

void TransferProgress::Remove() {
  current = 0;
  total = 0;
  kind = TransferKind::Idle;
  firmwareWithExport = false;
  m_timers.StopTimer(kImportTimer);
  m_timers.StopTimer(kExportTimer);
  m_shown = false;
  m_bar.RemoveProgress();
}

}  // namespace mivo::operations
