// Two bench processes sharing one store, each with phonesim phones on loopback: one
// phone's MAC is provisioned at one bench at a time, a killed bench lets its phone go at
// once, and a phone done at one bench is done at the other. Built twice: on the SQLite
// file of one PC, and (MIVO_BENCH_ON_POSTGRES) on a PostgreSQL store of the test server.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>

#include "loopback_bench.h"

#ifdef MIVO_BENCH_ON_POSTGRES
#include "testsupport/pg_test_server.h"
#define TWO_BENCHES TwoBenchesOnPostgres
#else
#define TWO_BENCHES TwoBenches
#endif

namespace mivo::testsupport {
namespace {

constexpr int kLimitMs = 60000;
constexpr int kRounds = 50;

std::string Mac(int n) {
  char text[20];
  std::snprintf(text, sizeof text, "02:00:00:00:%02X:%02X", 0x60 + n / 256, n % 256);
  return text;
}

void WriteFleet(const TempFolder& folder) {
  folder.Write("base.txt", "Prof1_Name=Office\r\nProf1_SSID=site-net\r\n");
  std::filesystem::create_directory(folder.path() / "groups");
  folder.Write("secrets", "PhoneLockPW=1357\n");
  ::chmod(folder.Path("secrets").c_str(), 0600);
  std::string inventory = "MAC,DispWelcomeMsg\r\n";
  for (int n = 0; n <= kRounds + 2; ++n)
    inventory += Mac(n) + ",Phone " + std::to_string(n) + "\r\n";
  folder.Write("inv.csv", inventory);
}

class TWO_BENCHES : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFleet(m_folder);
#ifdef MIVO_BENCH_ON_POSTGRES
    // The site's store, made by its administrator (with the key file both benches use).
    const std::string location = SocketLocation(NewDatabase("bench"));
    setenv("MIVO_STORE", location.c_str(), 1);
    const ProgramRun migrated = RunProgram(
        {"env", "MIVO_STATE_DIR=" + m_folder.Path("state"), MIVO_CLI_PROGRAM, "store", "migrate"});
    ASSERT_EQ(migrated.status, 0) << migrated.err;
#endif
    m_a.Start({"--bench-label", "A"}, "a.csv");
    m_b.Start({"--bench-label", "B"}, "b.csv");
    ASSERT_TRUE(WaitUntil([&] {
      return m_a.Err().find("plug in a phone") != std::string::npos &&
             m_b.Err().find("plug in a phone") != std::string::npos;
    })) << m_a.Err()
        << m_b.Err();
  }

  TempFolder m_folder;
  LoopbackBench m_a{m_folder, "50"};
  LoopbackBench m_b{m_folder, "50"};
};

// The same MAC at both benches at once, fifty times: exactly one bench exports it while
// the other refuses it, naming the bench and port it is being provisioned at.
TEST_F(TWO_BENCHES, TheSameMacAtBothBenchesAtOnceIsExportedAtOneOnly) {
  for (int round = 1; round <= kRounds; ++round) {
    SCOPED_TRACE(round);
    const std::string mac = Mac(round);
    // An import that takes a while: the other bench comes while the first exports.
    auto atA = m_a.Plug(mac, {"--split-reply", "import:3:1500"});
    auto atB = m_b.Plug(mac, {"--split-reply", "import:3:1500"});
    ASSERT_TRUE(WaitUntil(
        [&] {
          const std::string err = m_a.Err() + m_b.Err();
          return CountOf(err, mac + ": export") >= 1 && CountOf(err, mac + ": refused") >= 1;
        },
        kLimitMs))
        << m_a.Err() << m_b.Err();
    atA->Stop();
    atB->Stop();
    const std::string err = m_a.Err() + m_b.Err();
    EXPECT_EQ(CountOf(err, mac + ": export"), 1u) << err;
    const bool aExported = m_a.Err().find(mac + ": export") != std::string::npos;
    LoopbackBench& refusing = aExported ? m_b : m_a;
    EXPECT_NE(refusing.Err().find(mac + ": refused; being provisioned at bench "),
              std::string::npos)
        << err;
    const std::string holder = aExported ? " A, port 1" : " B, port 1";
    EXPECT_NE(refusing.Err().find(holder + " ("), std::string::npos) << err;
    if (HasFailure()) return;
  }
}

// Killed in the middle of a phone's export, a bench lets the phone go at once: the other
// bench, refused until then, takes it on its next try. A phone provisioned at one bench
// is "already done" at the other.
TEST_F(TWO_BENCHES, AKilledBenchsPhoneIsTakenAndADonePhoneIsDoneEverywhere) {
  const std::string mac = Mac(0);
  auto atA = m_a.Plug(mac, {"--withhold-reply", "upload"});
  ASSERT_TRUE(
      WaitUntil([&] { return m_a.Err().find(mac + ": export") != std::string::npos; }, kLimitMs))
      << m_a.Err();
  auto atB = m_b.Plug(mac, {});
  ASSERT_TRUE(
      WaitUntil([&] { return m_b.Err().find(mac + ": refused") != std::string::npos; }, kLimitMs))
      << m_b.Err();
  const auto killed = std::chrono::steady_clock::now();
  ::kill(m_a.process().pid(), SIGKILL);
  m_a.process().Wait();
  ASSERT_TRUE(
      WaitUntil([&] { return m_b.Err().find(mac + ": export") != std::string::npos; }, kLimitMs))
      << m_b.Err();
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - killed);
  std::cout << "taken over " << took.count() << " ms after the kill" << std::endl;
  // The other bench tries a refused phone every second; the store lets a killed bench's
  // phone go at once.
  EXPECT_LE(took.count(), 2000);
  ASSERT_TRUE(WaitUntil([&] { return m_b.Rows() >= 2; }, kLimitMs)) << m_b.Err();
  EXPECT_NE(m_b.Err().find(mac + ": provisioned"), std::string::npos) << m_b.Err();
  atB->Stop();
  atA->Stop();

  // Provisioned at B, done at A too: the phone's settings and the site's history agree.
  m_a.Start({"--bench-label", "A"}, "a.csv");
  const std::string again = m_a.Handle(mac);
  EXPECT_EQ(again.find("<- REQ upload"), std::string::npos) << again;
  EXPECT_NE(m_a.Err().find(mac + ": already done"), std::string::npos) << m_a.Err();
  EXPECT_EQ(m_a.Stop(), 0);
  EXPECT_EQ(m_b.Stop(), 0);
}

}  // namespace
}  // namespace mivo::testsupport
