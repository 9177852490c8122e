// The history of 500 phones with 20 revisions each of a 25.8 KB settings file, built
// through the store's own interface; then what `mivo-cli history MAC`, `diff MAC@1
// MAC@20` and `show MAC@20` do in the process (open the store, read, compare, render),
// a bench's claim and release of a phone, and the digests of a fleet's secrets.
//
//   mivo_history_bench [--store URL] [--git-stream FILE] [--build-only]
//                      [Google Benchmark options]
//
// Without --store the history is the SQLite file of $MIVO_STATE_DIR when that is set
// (built there once and kept, so mivo-cli itself can be timed against it), else of a
// temporary folder removed at the end. With --store it is that PostgreSQL store (its key
// file in $MIVO_STATE_DIR), built when it holds no phone yet. --git-stream also writes
// the same revisions, one commit each, as a `git fast-import` stream: what a
// configuration-backup repository holds of the same fleet (scripts/bench-history.sh
// compares the two). --build-only builds the history (and the stream) and times nothing.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "changes/change_render.h"
#include "changes/settings_comparison.h"
#include "changes/settings_digest.h"
#include "changes/settings_text.h"
#include "history/history_render.h"
#include "history/revision_record.h"
#include "history/sqlite_history_store.h"
#include "history/store_location.h"
#include "settings/config_file.h"

namespace {

using namespace mivo;
using namespace mivo::history;

constexpr int kPhones = 500;
constexpr int kRevisions = 20;
constexpr int kProbedPhone = 250;
// 2024-05-01T00:00:00Z; revision i of the fleet is stamped i minutes later.
constexpr std::time_t kFirstStamp = 1714521600;

std::string g_store;       // --store: empty for the SQLite file
std::string g_gitStream;   // --git-stream
bool g_buildOnly = false;  // --build-only

std::string Mac(int phone) {
  char mac[24];
  std::snprintf(mac, sizeof mac, "02:00:00:00:%02X:%02X", phone >> 8, phone & 0xFF);
  return mac;
}

std::string Padded(std::string text, size_t size, char fill) {
  text.resize(size, fill);
  return text;
}

std::time_t StampOf(int phone, int revision) {
  return kFirstStamp + 60 * static_cast<std::time_t>(phone * kRevisions + revision - 1);
}

std::string UtcText(std::time_t when) {
  std::tm utc{};
  gmtime_r(&when, &utc);
  char text[24];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

// A phone's settings as a 25.8 KB file: static addresses on every profile, long names,
// and a full phone book of its own; each revision changes a few settings and one
// number of every phone book entry.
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

NewRevision BenchRevision(int phone, int revision, changes::DigestKey key) {
  NewRevision record = MakeRevision(Mac(phone), PhoneRevision(phone, revision), key);
  record.stamp = {UtcText(StampOf(phone, revision)), "bench", "bench-pc"};
  record.operation = revision == 1 ? "import" : "export";
  record.result = "ok";
  record.firmware = "P006.1.20";
  return record;
}

Result<std::unique_ptr<HistoryStore>> OpenBenchStore(const std::string& sqlitePath) {
  if (!g_store.empty()) return OpenHistoryStore(g_store);
  auto store = SqliteHistoryStore::Open(sqlitePath);
  if (!store) return StoreError{store.error()};
  return std::unique_ptr<HistoryStore>(std::move(*store));
}

// The revisions as `git fast-import` reads them: one commit per revision on one branch,
// the phone's file named by its MAC (':' as '-'), in the order the store got them.
void WriteGitStream(const std::string& path, changes::DigestKey key) {
  std::ofstream out(path, std::ios::binary);
  for (int phone = 0; phone < kPhones; ++phone) {
    std::string file = Mac(phone);
    for (char& c : file) c = c == ':' ? '-' : c;
    for (int revision = 1; revision <= kRevisions; ++revision) {
      const NewRevision record = BenchRevision(phone, revision, key);
      const std::string message = record.operation + " " + record.mac + "\n";
      out << "commit refs/heads/main\ncommitter bench <bench@bench-pc> " << StampOf(phone, revision)
          << " +0000\ndata " << message.size() << '\n'
          << message << "M 100644 inline " << file << "\ndata " << record.settingsText.size()
          << '\n'
          << record.settingsText << '\n';
    }
  }
  out.flush();
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::exit(1);
  }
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
      setenv("MIVO_STATE_DIR", m_folder.c_str(), 1);  // the key file of a PostgreSQL store
    }
    m_path = (m_folder / "history.sqlite").string();
    const std::unique_ptr<HistoryStore> store = Open();
    const Result<std::vector<RevisionInfo>> last = store->Revisions(Mac(kPhones - 1));
    if (last && last->size() == static_cast<size_t>(kRevisions)) return;  // built before
    const auto start = std::chrono::steady_clock::now();
    size_t textSize = 0;
    for (int phone = 0; phone < kPhones; ++phone) {
      for (int revision = 1; revision <= kRevisions; ++revision) {
        const NewRevision record = BenchRevision(phone, revision, store->DigestKey());
        textSize = record.settingsText.size();
        const Result<int> added = store->AddRevision(record);
        if (!added) {
          std::fprintf(stderr, "%s\n", added.error().c_str());
          std::abort();
        }
      }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(stderr,
                 "built %d phones x %d revisions of %zu bytes in %.1f s (%.2f ms each): %s\n",
                 kPhones, kRevisions, textSize, seconds, seconds * 1e3 / (kPhones * kRevisions),
                 store->Location().c_str());
  }
  ~BenchHistory() {
    std::error_code ignored;
    if (m_remove) std::filesystem::remove_all(m_folder, ignored);
  }

  // The store, opened anew as a command opens it; aborts when it cannot be opened.
  std::unique_ptr<HistoryStore> Open() const {
    auto store = OpenBenchStore(m_path);
    if (!store) {
      std::fprintf(stderr, "%s\n", store.error().c_str());
      std::abort();
    }
    return std::move(*store);
  }

 private:
  std::filesystem::path m_folder;
  std::string m_path;
  bool m_remove = false;
};

BenchHistory& History() {
  static BenchHistory history;
  return history;
}

// mivo-cli history MAC: open the store, list the phone's revisions, render the table.
void BM_HistoryOfOnePhone(benchmark::State& state) {
  History();  // built before the timing starts
  const std::string mac = Mac(kProbedPhone);
  for (auto _ : state) {
    const auto store = History().Open();
    const auto revisions = store->Revisions(mac);
    if (!revisions || revisions->size() != kRevisions) state.SkipWithError("wrong history");
    benchmark::DoNotOptimize(RenderRevisionsText(*revisions));
  }
}
BENCHMARK(BM_HistoryOfOnePhone)->Unit(benchmark::kMillisecond);

// mivo-cli diff MAC@1 MAC@20: open the store, read both revisions, compare, render.
void BM_DiffFirstAndLastRevision(benchmark::State& state) {
  History();
  const std::string mac = Mac(kProbedPhone);
  size_t changes = 0;
  for (auto _ : state) {
    const auto store = History().Open();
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
}
BENCHMARK(BM_DiffFirstAndLastRevision)->Unit(benchmark::kMillisecond);

// mivo-cli show MAC@20: open the store, read the revision.
void BM_ShowLastRevision(benchmark::State& state) {
  History();
  const std::string mac = Mac(kProbedPhone);
  for (auto _ : state) {
    const auto store = History().Open();
    const auto last = store->FindRevision(mac, kRevisions);
    if (!last || !*last) {
      state.SkipWithError("revision missing");
      break;
    }
    benchmark::DoNotOptimize((*last)->settingsText.data());
  }
}
BENCHMARK(BM_ShowLastRevision)->Unit(benchmark::kMillisecond);

// A bench's claim of a phone that has told its MAC and its release after the phone is
// done, on a store the bench holds open.
void BM_ClaimAndRelease(benchmark::State& state) {
  History();
  const auto store = History().Open();
  SiteSessions& sessions = store->Sessions();
  const Result<int64_t> bench = sessions.RegisterBench({"bench-pc", "timing", "bench"});
  if (!bench) {
    state.SkipWithError(bench.error().c_str());
    return;
  }
  int phone = 0;
  for (auto _ : state) {
    const std::string mac = Mac(phone++ % kPhones);
    const Result<Claim> claim = sessions.ClaimPhone({mac, *bench, 1, std::nullopt});
    if (!claim || !claim->claimed) {
      state.SkipWithError(claim ? "the phone is claimed elsewhere" : claim.error().c_str());
      break;
    }
    if (!sessions.ReleasePhone(claim->session, "provisioned", "")) {
      state.SkipWithError("cannot release");
      break;
    }
  }
}
BENCHMARK(BM_ClaimAndRelease)->Unit(benchmark::kMillisecond);

// The two revisions a bench adds per phone (the backup and what the phone holds after
// the export), to a history that already holds the fleet.
void BM_AddRevision(benchmark::State& state) {
  History();
  const auto store = History().Open();
  const std::string mac = Mac(kPhones + 1);
  int revision = 0;
  std::vector<NewRevision> records;
  for (int i = 1; i <= kRevisions; ++i) {
    records.push_back(BenchRevision(kProbedPhone, i, store->DigestKey()));
    records.back().mac = mac;
    records.back().settingsText += "DispWelcomeMsg=T" + std::to_string(std::time(nullptr)) + "\r\n";
  }
  for (auto _ : state) {
    if (!store->AddRevision(records[static_cast<size_t>(revision++ % kRevisions)])) {
      state.SkipWithError("cannot add a revision");
      break;
    }
  }
}
BENCHMARK(BM_AddRevision)->Unit(benchmark::kMillisecond);

// The security digests a fleet-wide plan makes: 500 phones, each with a lock password and
// a WEP key of its own and the site's shared passphrase, the first time a process sees
// the values (every iteration uses values not seen before, so none comes from the cache).
void BM_FleetSecurityDigests(benchmark::State& state) {
  History();
  const auto store = History().Open();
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

// Takes this program's own options out of argv; the rest are Google Benchmark's.
void TakeOptions(int& argc, char** argv) {
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if ((option == "--store" || option == "--git-stream") && i + 1 < argc) {
      (option == "--store" ? g_store : g_gitStream) = argv[++i];
    } else if (option == "--build-only") {
      g_buildOnly = true;
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  argv[argc] = nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  TakeOptions(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (!g_gitStream.empty()) {
    // The revisions do not depend on the store's key but for their digests, which git
    // does not keep.
    const std::vector<uint8_t> key(32, 0);
    WriteGitStream(g_gitStream, key);
  }
  History();
  if (!g_buildOnly) benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
