#include "fuzz_entries.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "settings/config_file.h"
#include "settings/config_line.h"
#include "settings/load_port.h"
#include "settings/phone_settings.h"

namespace mivo::fuzz {
namespace {

// A broken invariant ends the process, so that the fuzzer and the corpus test both
// report it.
[[noreturn]] void Broken(const char* what) {
  std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
  std::abort();
}

void Require(bool holds, const char* what) {
  if (!holds) Broken(what);
}

// Answers the setting error dialog in a fixed cycle; the corrected line is the
// parsed name with the value of the row's default, so Apply makes progress.
class CyclingUi : public LoadPort {
 public:
  explicit CyclingUi(const PhoneSettings& settings) : m_settings(settings) {}

  void MessageBox(std::string_view, std::string_view, MessageIcon) override {}
  MessageAnswer Ask(std::string_view, std::string_view, MessageIcon, MessageButtons) override {
    return MessageAnswer::kCancel;
  }
  void ErrorDialog(int, std::string_view, std::string_view) override {}

  SettingDialogAnswer ShowSettingError(const ParsedSettingLine& line,
                                       const SettingErrorContext&) override {
    // A bounded number of dialogs per load, as a user would give up eventually.
    if (++m_calls > 2000) return {SettingDialogResult::kClose, {}};
    switch (m_calls % 4) {
      case 0: {
        const int row = m_settings.FindParameter(line.name);
        if (row < 0) return {SettingDialogResult::kDelete, {}};
        return {SettingDialogResult::kApply, std::string(m_settings.Parameter(row).Name()) + "=" +
                                                 m_settings.CommittedValueText(row) + "\r\n"};
      }
      case 1:
        return {SettingDialogResult::kSkip, {}};
      case 2:
        return {SettingDialogResult::kDelete, {}};
      default:
        return {SettingDialogResult::kApply, line.name + "=" + line.value + "\r\n"};
    }
  }

 private:
  const PhoneSettings& m_settings;
  int m_calls = 0;
};

// A load of a text the writer wrote: any message or setting error dialog means the
// writer wrote a line its own reader refuses.
class StrictUi : public CyclingUi {
 public:
  using CyclingUi::CyclingUi;
  void MessageBox(std::string_view, std::string_view, MessageIcon) override {
    Broken("loading a written text shows a message");
  }
  SettingDialogAnswer ShowSettingError(const ParsedSettingLine&,
                                       const SettingErrorContext&) override {
    Broken("loading a written text opens the setting error dialog");
  }
};

// Write, load, write gives the same bytes. `written` is what the writer made of a
// set loaded in `mode`; it is loaded again in the same mode (import stores also values
// that fail their check, open only accepted ones) and written with the same options.
void CheckWriteLoadWrite(const std::string& written, LoadMode mode, const WriteOptions& options) {
  // A full phone book can make a text too large for the buffer; such a file is
  // refused by size before any line is read.
  if (written.size() > SettingsBuffer::kCapacity) return;
  PhoneSettings reloaded;
  StrictUi ui(reloaded);
  SettingsBuffer buffer;
  buffer.Assign(written);
  const LoadMode reload = mode == LoadMode::kImport ? LoadMode::kImport : LoadMode::kOpen;
  Require(LoadBuffer(reloaded, reload, buffer, ui) == LoadOutcome::kCompleted,
          "a written text loads to its end");
  Require(WriteToText(reloaded, nullptr, options) == written,
          "write, load, write changes the text");
}

}  // namespace

int FuzzConfigLine(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  PhoneSettings settings;
  ParsedSettingLine parsed;
  BufferLine line;
  size_t position = 0;
  while (NextLine(text, position, line)) {
    const int row = ParseLine(line.text, settings, parsed);
    if (row < 0) continue;
    settings.StoreValue(row, parsed.value, parsed.itemIndex);
    // Also the value as a failed check stores it, into a row of every kind.
    for (int other : {0, 3, 13, 132, 134, 680}) settings.StoreValue(other, parsed.value, row);
  }
  settings.CommitAll();
  SyncPhoneBookAndSpeedDial(settings, SyncMode::kCommit, nullptr);
  std::string out;
  for (int row = 0; row < settings.RowCount(); ++row) settings.FormatLine(row, out);
  return 0;
}

int FuzzConfigLoad(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (LoadMode mode : {LoadMode::kImport, LoadMode::kExport, LoadMode::kOpen}) {
    PhoneSettings settings;
    CyclingUi ui(settings);
    SettingsBuffer buffer;
    if (!buffer.Assign(text.substr(0, SettingsBuffer::kCapacity))) return 0;
    LoadBuffer(settings, mode, buffer, ui);
    WriteOptions options;
    options.includeSecuritySettings = mode == LoadMode::kImport;
    CheckWriteLoadWrite(WriteToText(settings, nullptr, options), mode, options);
  }
  return 0;
}

}  // namespace mivo::fuzz
