/*
 * Adapts the application's link session to the operations layer's TFTP progress and file-offer
 * ports. Each call looks up the session, its TFTP server wrapper and the server afresh instead of
 * keeping pointers, so a session or server that appears or goes away between calls is seen at
 * once. When one is missing, queries report idle, zero counts and a complete last transfer, and
 * commands do nothing.
 */
#include "app/tftp_bindings.h"

#include "app/app_services.h"
#include "link/qt/link_session.h"
#include "link/tftp_files.h"

namespace mivo::app {

const link::CTftpServerWnd* AppTftpProgress::Server() const {
  const link::LinkSession* session = m_app.Session();
  if (session == nullptr || session->tftpServer() == nullptr) return nullptr;
  return session->tftpServer()->Server();
}

link::TransferKind AppTftpProgress::Kind() const {
  const link::CTftpServerWnd* server = Server();
  return server != nullptr ? server->Kind() : link::TransferKind::Idle;
}

std::uint64_t AppTftpProgress::CurrentBlock() const {
  const link::CTftpServerWnd* server = Server();
  return server != nullptr ? server->CurrentBlock() : 0;
}

std::uint64_t AppTftpProgress::TotalBlocks() const {
  const link::CTftpServerWnd* server = Server();
  return server != nullptr ? server->TotalBlocks() : 0;
}

bool AppTftpProgress::LastTransferComplete() const {
  const link::CTftpServerWnd* server = Server();
  // With no server there is no unfinished transfer, so this answers true.
  return server == nullptr || server->LastTransferComplete();
}

std::uint64_t AppTftpProgress::RefusedReadRequests() const {
  const link::CTftpServerWnd* server = Server();
  return server != nullptr ? server->RefusedReadRequests() : 0;
}

void AppTftpProgress::ResetTransfer() {
  link::LinkSession* session = m_app.Session();
  if (session == nullptr || session->tftpServer() == nullptr) return;
  if (link::CTftpServerWnd* server = session->tftpServer()->Server()) server->ResetTransfer();
}

void AppFileOffers::Offer(const std::string& name, const std::string& path) {
  // Without the file port the offer is dropped, not queued for a later session.
  if (link::DiskFilePort* files = m_app.Files()) files->Offer(name, path);
}

void AppFileOffers::WithdrawAll() {
  if (link::DiskFilePort* files = m_app.Files()) files->WithdrawAll();
}

}  // namespace mivo::app
