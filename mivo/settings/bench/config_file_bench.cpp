// Loading a full configuration file (30719 bytes) in open mode and writing it back,
// with the files (in TMPDIR) and without (the settings buffer and the text only).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "settings/config_file.h"
#include "settings/file_replace.h"
#include "settings/load_port.h"
#include "settings/phone_settings.h"

namespace {

using namespace mivo;

// Shows nothing and never waits on the user, so each timed load runs straight through without
// dialogs.
class SilentUi : public LoadPort {
 public:
  void MessageBox(std::string_view, std::string_view, MessageIcon) override {}
  MessageAnswer Ask(std::string_view, std::string_view, MessageIcon,
                    MessageButtons buttons) override {
    return UnansweredBox(buttons);
  }
  void ErrorDialog(int, std::string_view, std::string_view) override {}
  SettingDialogAnswer ShowSettingError(const ParsedSettingLine&,
                                       const SettingErrorContext&) override {
    // Skip keeps a bad line in the buffer and reads on, so no load aborts or edits the buffer.
    return {SettingDialogResult::kSkip, {}};
  }
};

// A document with every profile on fixed addresses and 100 full phone book records,
// padded with comment lines to one byte below the buffer size.
std::string FullFileText() {
  PhoneSettings settings;
  for (int profile = 0; profile < 4; ++profile) {
    // DHCP client 0 keeps every profile's address rows in the written text; WriteToText leaves
    // them out when it is 1.
    settings.SetWorkingNumber(ProfileRow(profile, kPosDhcpClient), 0);
    settings.SetWorkingText(ProfileRow(profile, kPosSsid), std::string(32, 's'));
  }
  // With the count at kPhoneBookRecords, the writer emits every record instead of stopping at a
  // smaller count.
  settings.SetWorkingNumber(kRowPhBookCount, kPhoneBookRecords);
  const int limits[kRowsPerRecord] = {20, 23, 23, 23, 48};
  for (int record = 0; record < kPhoneBookRecords; ++record) {
    for (int pos = 0; pos < kRowsPerRecord; ++pos) {
      // Each position of a record gets a text of the length listed for it, in its own letter from
      // 'a' on.
      settings.SetWorkingText(kRowPhBookFirst + kRowsPerRecord * record + pos,
                              std::string(static_cast<size_t>(limits[pos]), 'a' + pos));
    }
  }
  std::string text = WriteToText(settings);
  while (text.size() + 66 <= SettingsBuffer::kCapacity) text += "#" + std::string(63, 'c') + "\r\n";
  // The last gap is filled with LF, which NextLine skips as blank lines, so the text is exactly
  // kCapacity bytes and ReadFile still accepts it.
  text.resize(SettingsBuffer::kCapacity, '\n');
  return text;
}

std::string TempPath(const char* name) {
  // The process id in the name keeps concurrent runs from sharing a file.
  return (std::filesystem::temp_directory_path() /
          ("mivo-bench-" + std::to_string(getpid()) + "-" + name))
      .string();
}

// Settings as Open leaves them after reading the full file: stored and committed.
void LoadFullFile(PhoneSettings& settings, LoadPort& ui) {
  SettingsBuffer buffer;
  buffer.Assign(FullFileText());
  LoadBuffer(settings, LoadMode::kOpen, buffer, ui);
  // Commit mode with no ui commits PhoneBook and SpeedDial without pulling anything from windows.
  SyncPhoneBookAndSpeedDial(settings, SyncMode::kCommit, nullptr);
}

void BM_LoadOpenModeWithWriteBack(benchmark::State& state) {
  const std::string text = FullFileText();
  const std::string path = TempPath("load.txt");
  // The file is written once; the rounds then rewrite it themselves.
  std::ofstream(path, std::ios::binary) << text;
  SilentUi ui;
  SettingsBuffer buffer;
  for (auto _ : state) {
    PhoneSettings settings;
    // LoadFile reads the file, loads it and, as the load completes, writes the buffer back, so
    // each round times a read and a write of the file.
    if (!LoadFile(settings, LoadMode::kOpen, path, buffer, ui)) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(settings);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  std::filesystem::remove(path);
}
BENCHMARK(BM_LoadOpenModeWithWriteBack)->Unit(benchmark::kMicrosecond);

void BM_LoadBufferOpenMode(benchmark::State& state) {
  const std::string text = FullFileText();
  SilentUi ui;
  SettingsBuffer buffer;
  for (auto _ : state) {
    // Assign restores the text every round, since a load may edit the buffer in place.
    buffer.Assign(text);
    PhoneSettings settings;
    benchmark::DoNotOptimize(LoadBuffer(settings, LoadMode::kOpen, buffer, ui));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_LoadBufferOpenMode)->Unit(benchmark::kMicrosecond);

void BM_WriteFullFile(benchmark::State& state) {
  SilentUi ui;
  PhoneSettings settings;
  LoadFullFile(settings, ui);
  const std::string path = TempPath("write.txt");
  for (auto _ : state) {
    // What Save does to the file, without the windows it tells.
    if (!ReplaceFileContents(path, WriteToText(settings))) state.SkipWithError("write failed");
  }
  state.SetBytesProcessed(
      static_cast<int64_t>(state.iterations() * std::filesystem::file_size(path)));
  std::filesystem::remove(path);
}
BENCHMARK(BM_WriteFullFile)->Unit(benchmark::kMicrosecond);

void BM_WriteToText(benchmark::State& state) {
  SilentUi ui;
  PhoneSettings settings;
  LoadFullFile(settings, ui);
  size_t bytes = 0;
  for (auto _ : state) {
    const std::string written = WriteToText(settings);
    // Sums the length each round actually produced.
    bytes += written.size();
    benchmark::DoNotOptimize(written.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_WriteToText)->Unit(benchmark::kMicrosecond);

}  // namespace
