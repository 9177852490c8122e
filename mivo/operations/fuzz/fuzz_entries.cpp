/*
 * Feeds arbitrary bytes through the settings record parser and the Current Phone Settings refresh,
 * with the link Online. It aborts when a parsed record would exceed 255 characters, or when the
 * refresh leaves the buffer other than the input's text cut before "CurUserProfile".
 */
#include "operations/fuzz/fuzz_entries.h"

#include <cstdlib>
#include <string>
#include <string_view>

#include "link/phone_link_status.h"
#include "operations/current_settings.h"
#include "ports/testing/fake_frame.h"
#include "ports/testing/fake_messages.h"

namespace mivo::operations::fuzz {
namespace {

// Aborting turns a broken rule into a crash the fuzzer records, instead of a run that returns
// quietly.
void Require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

int FuzzCurrentSettings(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  for (const SettingRecord& record : ParseSettingRecords(input)) {
    Require(record.name.size() + record.value.size() <= 255);
  }
  mivo::testing::FakeMessages ui;
  mivo::testing::FakeFrame windows;
  link::PhoneLink link(windows, ui);
  link.SetLinkState(link::PhoneLinkState::Online);
  SettingsBuffer buffer;
  // Input the buffer refuses ends the run with 0; there is nothing for the refresh to read.
  if (!buffer.Assign(input)) return 0;
  const std::string text(buffer.Text());  // up to a zero byte
  CurrentSettings fields;
  RefreshCurrentSettings(fields, link.status(), buffer, ui, false);
  // find gives npos when the marker is absent, and substr(0, npos) keeps the whole text, so such
  // input must come back unchanged.
  Require(buffer.Text() == text.substr(0, text.find("CurUserProfile")));
  return 0;
}

}  // namespace mivo::operations::fuzz
