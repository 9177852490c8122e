// A bench's use of the store, as separate processes for the tests of several benches on
// one store. The store is $MIVO_STORE (else the SQLite history of $MIVO_STATE_DIR).
//
//   mivo_store_driver claim-all COUNT SEED LABEL
//     Claims phones 1..COUNT in random order until every one has a revision: a claimed
//     phone without a revision gets one ("already done" otherwise), then is released.
//     Prints "added N" (the revisions it added). Exit 0, or 1 with the error.
//   mivo_store_driver hold MAC PORT LABEL
//     Claims MAC and prints "held SESSION" (or "busy HOST LABEL PORT"), then waits to be
//     killed.
//   mivo_store_driver open
//     Opens the store (migrating it); prints "open" or the error (exit 9).
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "history/revision_record.h"
#include "history/store_location.h"

using namespace mivo::history;

namespace {

std::string Mac(int phone) {
  char mac[24];
  std::snprintf(mac, sizeof mac, "02:00:00:01:%02X:%02X", phone >> 8, phone & 0xFF);
  return mac;
}

NewRevision Revision(const std::string& mac, const std::string& label) {
  NewRevision revision;
  revision.mac = mac;
  revision.stamp = {"2024-05-01T10:00:00Z", "driver", label};
  revision.operation = "export";
  revision.result = "ok";
  return revision;
}

// A call tried again while another bench's write is in the way (Result::busy()), as a
// bench does: eight drivers hammering one SQLite file can keep one of them waiting past
// the store's write wait.
template <typename Call>
auto Retried(Call call) {
  auto result = call();
  while (result.busy()) result = call();
  return result;
}

int Fail(const std::string& error) {
  std::cerr << "mivo_store_driver: " << error << '\n';
  return 1;
}

int ClaimAll(HistoryStore& store, int count, unsigned seed, const std::string& label) {
  SiteSessions& sessions = store.Sessions();
  const Result<int64_t> bench = sessions.RegisterBench({"driver-host", label, "test"});
  if (!bench) return Fail(bench.error());
  // The digests of a revision without settings: those of the empty set, made once.
  NewRevision model = Revision(Mac(1), label);
  const NewRevision made = MakeRevision(Mac(1), mivo::PhoneSettings(), store.DigestKey());
  model.settingsText = made.settingsText;
  model.security = made.security;
  std::vector<int> left;
  for (int phone = 1; phone <= count; ++phone) left.push_back(phone);
  std::mt19937 random(seed);
  int added = 0;
  while (!left.empty()) {
    const size_t pick = std::uniform_int_distribution<size_t>(0, left.size() - 1)(random);
    const std::string mac = Mac(left[pick]);
    const Result<Claim> claim = Retried([&] {
      return sessions.ClaimPhone({mac, *bench, 1, std::nullopt});
    });
    if (!claim) return Fail(claim.error());
    if (!claim->claimed) continue;  // at another bench now: try it again later
    const Result<std::vector<RevisionInfo>> revisions =
        Retried([&] { return store.Revisions(mac); });
    if (!revisions) return Fail(revisions.error());
    if (revisions->empty()) {
      NewRevision revision = model;
      revision.mac = mac;
      revision.stamp.host = label;
      const Result<int> number = Retried([&] { return store.AddRevision(revision); });
      if (!number) return Fail(number.error());
      ++added;
    }
    if (Result<Done> released =
            Retried([&] { return sessions.ReleasePhone(claim->session, "done", ""); });
        !released) {
      return Fail(released.error());
    }
    left.erase(left.begin() + static_cast<std::ptrdiff_t>(pick));
  }
  std::cout << "added " << added << std::endl;
  return 0;
}

int Hold(HistoryStore& store, const std::string& mac, int port, const std::string& label) {
  SiteSessions& sessions = store.Sessions();
  const Result<int64_t> bench = sessions.RegisterBench({"driver-host", label, "test"});
  if (!bench) return Fail(bench.error());
  const Result<Claim> claim = sessions.ClaimPhone({mac, *bench, port, std::nullopt});
  if (!claim) return Fail(claim.error());
  if (claim->claimed) {
    std::cout << "held " << claim->session << std::endl;
  } else {
    std::cout << "busy " << claim->activeHost << ' ' << claim->activeLabel << ' '
              << claim->activePort << std::endl;
  }
  for (;;) pause();
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return Fail("usage: claim-all COUNT SEED LABEL | hold MAC PORT LABEL | open");
  auto store = OpenHistoryStore(StoreLocation(""));
  if (!store) {
    std::cout << store.error() << std::endl;
    return 9;
  }
  if (args[0] == "open") {
    std::cout << "open" << std::endl;
    return 0;
  }
  if (args[0] == "claim-all" && args.size() == 4) {
    return ClaimAll(**store, std::stoi(args[1]), static_cast<unsigned>(std::stoul(args[2])),
                    args[3]);
  }
  if (args[0] == "hold" && args.size() == 4)
    return Hold(**store, args[1], std::stoi(args[2]), args[3]);
  return Fail("unknown command " + args[0]);
}
