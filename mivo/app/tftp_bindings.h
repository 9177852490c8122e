#pragma once

#include "operations/operation_ports.h"

namespace mivo::app {

class AppServices;

// The TFTP server of the application's link session as the operations watch it: idle
// with both counts 0 while no session or no server runs. GUI thread only.
class AppTftpProgress final : public operations::TftpProgressSource {
 public:
  explicit AppTftpProgress(AppServices& app) : m_app(app) {}

  link::TransferKind Kind() const override;
  std::uint64_t CurrentBlock() const override;
  std::uint64_t TotalBlocks() const override;
  bool LastTransferComplete() const override;
  std::uint64_t RefusedReadRequests() const override;
  void ResetTransfer() override;

 private:
  const link::CTftpServerWnd* Server() const;

  AppServices& m_app;
};

// The files the application's TFTP server may send from disk. Offers made before the
// link session exists are dropped (no server could send them). GUI thread only.
class AppFileOffers final : public operations::FileOfferPort {
 public:
  explicit AppFileOffers(AppServices& app) : m_app(app) {}

  void Offer(const std::string& name, const std::string& path) override;
  void WithdrawAll() override;

 private:
  AppServices& m_app;
};

}  // namespace mivo::app
