#pragma once

#include <optional>
#include <string>

#include "cli/batch_session.h"
#include "operations/firmware_upload.h"
#include "operations/import_operation.h"

namespace mivo::cli {

// Exit status of a work that stopped before its request: a question refused for want
// of --yes (kExitNotAnswered, saying which), bad lines (kExitBadLines), else kExitFile.
int StoppedStatus(BatchUi& ui);

// import [-o FILE] [--json] (or info): the import as the Import button runs it, into a new
// document; `output`, when not empty, receives it as Save writes it, and with `json` the
// same settings are printed as RenderSettingsJson writes them. With `info`, the automatic
// import runs instead and the Current Phone Settings fields are printed (JSON with `json`).
class ImportWork final : public BatchWork, private operations::ImportDocument {
 public:
  ImportWork(std::string output, bool info, bool json)
      : m_output(std::move(output)), m_info(info), m_json(json) {}

  void Start(BatchContext& context) override;
  void OnPhoneReply(const PhoneReply& line) override;
  void OnTftpEvent(TransferKind kind) override;
  void OnLinkStateChanged(link::PhoneLinkState state) override;
  void OnTimer(int id) override;
  void OnPosted(int, int) override {}

  // The settings imported (valid once the import succeeded).
  const PhoneSettings& settings() const { return m_settings; }

 private:
  PhoneSettings& Settings() override { return m_settings; }
  // No pages, phone book page or hidden window in a batch run.
  void RefreshPages() override {}
  void ResetPhoneLockPage() override {}
  void ReloadPhoneBook() override {}
  void CloseHiddenWindow() override {}
  void Check();
  int WriteImported();
  int PrintInfo();

  std::string m_output;
  bool m_info;
  bool m_json;
  PhoneSettings m_settings;
  BatchContext* m_context = nullptr;
  std::optional<operations::ImportOperation> m_import;
  int m_depth = 0;
  bool m_ended = false;
};

// firmware IMAGE: the upload as the Upload Firmware Image window's OK runs it, also in
// boot code mode.
class FirmwareWork final : public BatchWork {
 public:
  explicit FirmwareWork(std::string image) : m_image(std::move(image)) {}

  bool RunsInBootCode() const override { return true; }
  void Start(BatchContext& context) override;
  // Once the image was asked for, the phone writes it into its flash: the upload is
  // finished rather than cut off (a second signal cuts it off).
  bool Interrupt() override;
  void OnPhoneReply(const PhoneReply& line) override;
  void OnTftpEvent(TransferKind kind) override;
  void OnLinkStateChanged(link::PhoneLinkState) override {}
  void OnTimer(int id) override;
  void OnPosted(int commandId, int message) override;

 private:
  void Check();

  std::string m_image;
  bool m_bootCode = false;
  BatchContext* m_context = nullptr;
  std::optional<operations::FirmwareUpload> m_upload;
  int m_depth = 0;
  bool m_ended = false;
};

// factory-reset: the Reset To Factory Default command.
class FactoryResetWork final : public BatchWork {
 public:
  void Start(BatchContext& context) override;
  void OnPhoneReply(const PhoneReply&) override {}
  void OnTftpEvent(TransferKind) override {}
  void OnLinkStateChanged(link::PhoneLinkState) override {}
  void OnTimer(int) override {}
  void OnPosted(int, int) override {}
};

}  // namespace mivo::cli
