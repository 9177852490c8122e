// The history of 500 phones with 20 revisions each of a 28 KB settings file, built
// through the store's own interface; then what `mivo-cli history MAC` and `mivo-cli diff
// MAC@1 MAC@20` do (open the store, read, compare, render), per call. The history is
// built in $MIVO_STATE_DIR when that is set (and kept there, for timing mivo-cli itself
// against it), else in a temporary folder removed at the end.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "changes/change_render.h"
#include "changes/settings_comparison.h"
#include "changes/settings_digest.h"
#include "changes/settings_text.h"
#include "history/history_render.h"
#include "history/revision_record.h"
#include "history/sqlite_history_store.h"
#include "settings/config_file.h"

namespace {

using namespace mivo;
using namespace mivo::history;

constexpr int kPhones = 500;
constexpr int kRevisions = 20;
constexpr int kProbedPhone = 250;

std::string Mac(int phone) {
  char mac[24];
  std::snprintf(mac, sizeof mac, "02:00:00:00:%02X:%02X", phone >> 8, phone & 0xFF);
  return mac;
}

std::string Padded(std::string text, size_t size, char fill) {
  text.resize(size, fill);
  return text;
}

// A phone's settings as a 28 KB file: static addresses on every profile, long names,
// and a full phone book of its own; each revision changes a few settings.
PhoneSettings PhoneRevision(int phone, int revision) {
  std::string lines;
  for (int profile = 1; profile <= 4; ++profile) {
    const std::string p = "Prof" + std::to_string(profile) + "_";
    lines += p + "Name=" + Padded("Site " + std::to_string(phone), 32, '-') + "\r\n";
    lines += p + "DHCPclient=Disable\r\n" + p + "IPaddress=10.1." + std::to_string(phone % 250) +
             "." + std::to_string(profile) + "\r\n";
    for (const char* server :
         {"PrimaryTFTPserver", "PrimaryGateway", "PrimaryDNSserver", "SecondaryDNSserver"}) {
      lines += p + server + "=172.16.254.253\r\n";
    }
    lines += p + "SSID=" + Padded("net-" + std::to_string(revision), 32, 'x') + "\r\n";
    lines += p + "Authentication=AKM\r\n" + p + "PresharedKey=ASCII\r\n" + p +
             "KeyASCIIpassword=secret-" + std::to_string(revision) + "\r\n";
  }
  for (const char* path : {"NewFirmwareImageFilename", "LocalRingListFilename", "RingToneFile"}) {
    lines += std::string(path) + "=" +
             Padded("/srv/phones/site-" + std::to_string(phone) + "/", 127, 'f') + "\r\n";
  }
  lines += "DispGreetingMsg=" + Padded("Welcome " + std::to_string(phone), 15, '!') + "\r\n";
  lines += "RingToneName=" + Padded("Tone " + std::to_string(phone), 20, '~') + "\r\n";
  lines += "DispWelcomeMsg=R" + std::to_string(revision) +
           "\r\nVDPTTL=" + std::to_string(100 + revision) +
           "\r\nSpeedDial_Num2=" + std::to_string(revision) + "\r\nPhBook_Count=100\r\n";
  for (int record = 0; record < 100; ++record) {
    const std::string id = std::to_string(phone * 1000 + record);
    lines += "PhBook_Name=" + Padded("Person " + id, 20, '.') + "\r\n";
    lines += "PhBook_OfficeNum=" + Padded(id, 23, '1') + "\r\n";
    lines += "PhBook_HomeNum=" + Padded(id, 23, '2') + "\r\n";
    lines += "PhBook_CellNum=" + Padded(id, 23, std::to_string(revision % 10)[0]) + "\r\n";
    lines += "PhBook_EmailAddr=" + Padded("p" + id + "@example.org", 48, 'm') + "\r\n";
  }
  return changes::SettingsFromText(lines);
}

class BenchHistory {
 public:
  BenchHistory() {
    const char* kept = std::getenv("MIVO_STATE_DIR");
    if (kept != nullptr && *kept != '\0') {
      m_folder = kept;
      std::filesystem::create_directories(m_folder);
    } else {
      std::string pattern = (std::filesystem::temp_directory_path() / "mivo-bench-XXXXXX").string();
      if (mkdtemp(pattern.data()) == nullptr) std::abort();
      m_folder = pattern;
      m_remove = true;
    }
    m_path = (m_folder / "history.sqlite").string();
    auto store = SqliteHistoryStore::Open(m_path);
    if (!store) {
      std::fprintf(stderr, "%s\n", store.error().c_str());
      std::abort();
    }
    if ((*store)->Phones()->size() == static_cast<size_t>(kPhones)) return;  // built before
    const auto start = std::chrono::steady_clock::now();
    for (int phone = 0; phone < kPhones; ++phone) {
      for (int revision = 1; revision <= kRevisions; ++revision) {
        NewRevision record =
            MakeRevision(Mac(phone), PhoneRevision(phone, revision), (*store)->DigestKey());
        m_textSize = record.settingsText.size();
        record.stamp = {"2024-05-01T10:00:00Z", "bench", "bench-pc"};
        record.operation = revision == 1 ? "import" : "export";
        record.result = "ok";
        record.firmware = "P006.1.20";
        if (!(*store)->AddRevision(record)) std::abort();
      }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(stderr, "built %d phones x %d revisions of %zu bytes in %.1f s: %s\n", kPhones,
                 kRevisions, m_textSize, seconds, m_path.c_str());
  }
  ~BenchHistory() {
    std::error_code ignored;
    if (m_remove) std::filesystem::remove_all(m_folder, ignored);
  }

  const std::string& path() const { return m_path; }
  double DatabaseMegabytes() const {
    std::error_code ignored;
    double bytes = 0;
    for (const char* suffix : {"", "-wal"}) {
      const auto size = std::filesystem::file_size(m_path + suffix, ignored);
      if (!ignored) bytes += static_cast<double>(size);
    }
    return bytes / 1e6;
  }

 private:
  std::filesystem::path m_folder;
  std::string m_path;
  size_t m_textSize = 0;
  bool m_remove = false;
};

BenchHistory& History() {
  static BenchHistory history;
  return history;
}

std::unique_ptr<SqliteHistoryStore> OpenStore(benchmark::State& state) {
  auto store = SqliteHistoryStore::Open(History().path());
  if (!store) state.SkipWithError(store.error().c_str());
  return store ? std::move(*store) : nullptr;
}

// mivo-cli history MAC: open the store, list the phone's revisions, render the table.
void BM_HistoryOfOnePhone(benchmark::State& state) {
  History();  // built before the timing starts
  const std::string mac = Mac(kProbedPhone);
  for (auto _ : state) {
    const auto store = OpenStore(state);
    if (!store) break;
    const auto revisions = store->Revisions(mac);
    if (!revisions || revisions->size() != kRevisions) state.SkipWithError("wrong history");
    benchmark::DoNotOptimize(RenderRevisionsText(*revisions));
  }
  state.counters["db_MB"] = History().DatabaseMegabytes();
}
BENCHMARK(BM_HistoryOfOnePhone)->Unit(benchmark::kMillisecond);

// mivo-cli diff MAC@1 MAC@20: open the store, read both revisions, compare, render.
void BM_DiffFirstAndLastRevision(benchmark::State& state) {
  History();
  const std::string mac = Mac(kProbedPhone);
  size_t changes = 0;
  for (auto _ : state) {
    const auto store = OpenStore(state);
    if (!store) break;
    const auto first = store->FindRevision(mac, 1);
    const auto last = store->FindRevision(mac, kRevisions);
    if (!first || !*first || !last || !*last) {
      state.SkipWithError("revision missing");
      break;
    }
    const PhoneSettings before = changes::SettingsFromText((*first)->settingsText);
    const PhoneSettings after = changes::SettingsFromText((*last)->settingsText);
    const changes::ChangeSet set = changes::CompareSettings(
        {before, &(*first)->security}, {after, &(*last)->security}, store->DigestKey());
    changes = set.Count();
    benchmark::DoNotOptimize(changes::RenderChangesText(set));
  }
  state.counters["changes"] = static_cast<double>(changes);
  state.counters["db_MB"] = History().DatabaseMegabytes();
}
BENCHMARK(BM_DiffFirstAndLastRevision)->Unit(benchmark::kMillisecond);

// The security digests a fleet-wide plan makes: 500 phones, each with a lock password and
// a WEP key of its own and the site's shared passphrase, the first time a process sees
// the values (every iteration uses values not seen before, so none comes from the cache).
void BM_FleetSecurityDigests(benchmark::State& state) {
  History();
  const auto store = OpenStore(state);
  if (!store) return;
  constexpr int kFleet = 500;
  int round = 0;
  for (auto _ : state) {
    ++round;
    for (int phone = 0; phone < kFleet; ++phone) {
      state.PauseTiming();
      char lock[16];
      char wep[16];
      std::snprintf(lock, sizeof lock, "%d%04d", round, phone);
      std::snprintf(wep, sizeof wep, "%02X%08X", round & 0xFF, phone);
      const PhoneSettings settings =
          changes::SettingsFromText(std::string("PhoneLockPW=") + lock +
                                    "\r\nProf1_Authentication=AKM\r\nProf1_KeyASCIIpassword=site "
                                    "passphrase\r\nProf2_WEPkey1=" +
                                    wep + "\r\n");
      state.ResumeTiming();
      benchmark::DoNotOptimize(changes::DigestSecuritySettings(settings, store->DigestKey()));
    }
  }
  state.counters["phones"] = kFleet;
}
BENCHMARK(BM_FleetSecurityDigests)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
