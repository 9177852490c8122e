/*
 * Drives PhoneSession through a port that records each write with its delay, each transfer
 * request, each close and each settings change. The tests end TFTP transfers by calling
 * OnTransferDone by hand, so each test decides when a transfer finishes and how. They cover the
 * reply text under different splits of the incoming bytes, the import, upload and firmware
 * sequences, queueing while an operation runs, and each scripted fault of PhoneBehaviour. Expected
 * values come from the defaults of FakeSettingsStore and PhoneBehaviour.
 */
#include "phone_session.h"

#include <gtest/gtest.h>

#include "fake_settings_store.h"
#include "status_lines.h"

namespace phonesim {
namespace {

// Records instead of acting: each write keeps its delay so that split replies can be checked, and
// log lines are dropped.
class RecordingSessionPort : public PhoneSessionPort {
 public:
  void Write(const std::string& bytes, int delay_ms) override {
    writes.push_back({bytes, delay_ms});
  }
  void StartTransfer(const TransferRequest& request) override { transfers.push_back(request); }
  void CloseConnection() override { ++closes; }
  void SettingsChanged() override { ++changes; }
  void Log(const std::string&) override {}

  // Joins all writes, so a test compares the bytes the utility would receive, however they were
  // cut into writes.
  std::string Written() const {
    std::string all;
    for (const auto& write : writes) all += write.first;
    return all;
  }

  std::vector<std::pair<std::string, int>> writes;
  std::vector<TransferRequest> transfers;
  int closes = 0;
  int changes = 0;
};

// A successful result whose data stands for what the phone read from the utility.
TftpResult Succeeded(std::string_view data = {}) {
  TftpResult result;
  result.ok = true;
  result.data.assign(data.begin(), data.end());
  return result;
}

// Leaves ok at its default and sets only a message; the tests expect the session to treat this
// result as a failed transfer.
TftpResult Failed() {
  TftpResult result;
  result.message = "no answer from the server";
  return result;
}

// The import indication for the fake store's defaults.
std::string ImportIndication() {
  FakeSettingsStore store;
  // The announced size is the configuration text plus the status lines for a default behaviour,
  // the same bytes the import transfer carries, as the import test checks.
  const size_t size = store.ConfigurationText().size() + StatusLines(store, {}).size();
  return "IND import size " + std::to_string(size) + "\r\n";
}

class SessionTest : public ::testing::Test {
 protected:
  // Each call replaces the session but keeps the port and the store, so tests that loop over cases
  // clear the port records themselves, and store values set earlier stay in place.
  void Start(PhoneBehaviour behaviour = {}) {
    session = std::make_unique<PhoneSession>(port, store, std::move(behaviour));
  }
  void Send(std::string_view bytes) { session->OnBytes(bytes); }

  RecordingSessionPort port;
  FakeSettingsStore store;
  std::unique_ptr<PhoneSession> session;
};

// How the request bytes reach the session.
enum class Delivery { kWhole, kByteByByte, kSplit };

// An empty reply means the session must write nothing.
struct ReplyCase {
  const char* request;
  const char* reply;
};

// Login takes a user name and treats the rest of the argument as the password; each login request
// is followed by an empty line, which gets no reply. Status 0 means accepted, 2 means a wrong or
// missing password, and 1 means an unknown user. Unknown commands and lines that do not start with
// REQ get no answer.
const ReplyCase kReplies[] = {
    {"REQ mode\r\n", "CNF mode 1\r\n"},
    {"REQ login admin qopwix\r\n\r\n", "CNF login 0\r\n"},
    {"REQ login admin qopwiX\r\n\r\n", "CNF login 2\r\n"},
    {"REQ login admin\r\n\r\n", "CNF login 2\r\n"},
    {"REQ login user  pass word \r\n\r\n", "CNF login 0\r\n"},
    {"REQ login user pass word\r\n\r\n", "CNF login 2\r\n"},
    {"REQ login guest qopwix\r\n\r\n", "CNF login 1\r\n"},
    {"REQ settimeout 10\r\n", "CNF settimeout\r\n"},
    {"REQ probe\r\n", "CNF probe\r\n"},
    {"REQ getmac\r\n", "CNF getmac 02:00:00:00:58:37\r\n"},
    {"REQ getfirmwareinfo\r\n", "CNF getfirmwareinfo FW:P006.1.20 BSP:B1.4 BOOT:R2.1\r\n"},
    {"REQ logout\r\n", "CNF logout\r\n"},
    {"REQ nonsense\r\n", ""},
    {"CNF mode 1\r\n", ""},
};

class SessionReplyTest : public SessionTest, public ::testing::WithParamInterface<Delivery> {};

// Each case starts a fresh session so that one case's login state and counters cannot affect the
// next, and the writes are cleared so only this case's reply is compared. The check for at most
// one write shows that each reply goes out in a single write, however the request was split.
TEST_P(SessionReplyTest, AnswersEveryCommandByteForByte) {
  for (const ReplyCase& c : kReplies) {
    SCOPED_TRACE(c.request);
    PhoneBehaviour behaviour;
    behaviour.user_password = " pass word ";  // the rest of the argument, blanks included
    Start(behaviour);
    port.writes.clear();
    const std::string request = c.request;
    switch (GetParam()) {
      case Delivery::kWhole:
        Send(request);
        break;
      case Delivery::kByteByByte:
        // One call per byte tests the line buffer at every possible split, including the one
        // between \r and \n.
        for (char byte : request) Send(std::string_view(&byte, 1));
        break;
      case Delivery::kSplit:
        // Five-byte chunks split words and line ends at varied places.
        for (size_t at = 0; at < request.size(); at += 5) Send(request.substr(at, 5));
        break;
    }
    EXPECT_EQ(port.Written(), c.reply);
    EXPECT_LE(port.writes.size(), 1u) << "one write per reply";
  }
}

INSTANTIATE_TEST_SUITE_P(Deliveries, SessionReplyTest,
                         ::testing::Values(Delivery::kWhole, Delivery::kByteByByte,
                                           Delivery::kSplit));

TEST_F(SessionTest, HandlesSeveralRequestsInOneReadAndCutsOverlongLines) {
  Start();
  // A bare \n and a bare \r each end a line, an empty line between requests gets no reply, and the
  // trailing \r has getmac answered without waiting for \n.
  Send("REQ mode\r\n\r\nREQ probe\nREQ getmac\r");
  EXPECT_EQ(port.Written(), "CNF mode 1\r\nCNF probe\r\nCNF getmac 02:00:00:00:58:37\r\n");
  port.writes.clear();
  // The 300-byte password makes the line longer than kMaxRequestLine (255). The line is cut, so
  // login fails with status 2, and the probe after it in the same read is still answered.
  Send("REQ login admin " + std::string(300, 'x') + "\r\nREQ probe\r\n");
  EXPECT_EQ(port.Written(), "CNF login 2\r\nCNF probe\r\n");
}

// Import announces its size in an IND line, pushes the text to the utility as a TFTP write, and
// confirms only when OnTransferDone reports; a failed transfer gives status 1.
TEST_F(SessionTest, ImportsWithIndicationTransferAndConfirmation) {
  Start();
  Send("REQ import\r\n");
  const std::string text = store.ConfigurationText() + StatusLines(store, PhoneBehaviour{});
  EXPECT_EQ(port.Written(), "IND import size " + std::to_string(text.size()) + "\r\n");
  ASSERT_EQ(port.transfers.size(), 1u);
  EXPECT_EQ(port.transfers[0].direction, TftpDirection::kWrite);
  EXPECT_EQ(std::string(port.transfers[0].data.begin(), port.transfers[0].data.end()), text);
  session->OnTransferDone(Succeeded());
  EXPECT_EQ(port.writes.back().first, "CNF import 0\r\n");

  Send("REQ import\r\n");
  session->OnTransferDone(Failed());
  EXPECT_EQ(port.writes.back().first, "CNF import 1\r\n");
}

TEST_F(SessionTest, StatusLinesFollowTheSettingsStartingWithTheUserProfile) {
  const std::string lines = StatusLines(store, PhoneBehaviour{});
  // rfind from position 0 checks that the text starts with these two lines.
  EXPECT_EQ(lines.rfind("CurUserProfile=Normal\r\nCurNetworkProfile=Profile1 (velto)\r\n", 0), 0u);
  for (const char* name :
       {"CurDHCPclient=Enable", "CurIPaddress=192.168.1.1",
        "CurSubnetMask=", "CurPrimaryTFTPserver=", "CurPrimaryGateway=", "CurPrimaryDNSserver=",
        "CurSecondaryDNSserver=", "HardwareInfo=C5837-A2", "Domain=FCC", "KeyMgmtUsed=None",
        "CipherUsed_Unicast=None", "CipherUsed_Multicast=None", "EAP_Mode_Used=None"}) {
    EXPECT_NE(lines.find(std::string("\r\n") + name), std::string::npos) << name;
  }
  // Making profile 2 active changes the network profile line and the key management shown, so the
  // status lines follow the current settings.
  store.values["Prof_Active"] = "2";
  const std::string second = StatusLines(store, PhoneBehaviour{});
  EXPECT_NE(second.find("CurNetworkProfile=Profile2 (office)\r\n"), std::string::npos);
  EXPECT_NE(second.find("KeyMgmtUsed=WPA-PSK\r\n"), std::string::npos);
}

TEST_F(SessionTest, PushesAnImportOfTheScriptedSize) {
  // 30721 is one byte above kSettingsBufferSize; that size and very small sizes alike are
  // announced and pushed exactly as given.
  for (size_t size : {30721u, 20u, 2u}) {
    PhoneBehaviour behaviour;
    behaviour.import_size = size;
    Start(behaviour);
    port.transfers.clear();
    Send("REQ import\r\n");
    EXPECT_EQ(port.writes.back().first, "IND import size " + std::to_string(size) + "\r\n");
    ASSERT_EQ(port.transfers.size(), 1u);
    EXPECT_EQ(port.transfers[0].data.size(), size);
  }
}

TEST_F(SessionTest, UploadReportsRejectedSettingsAndStoresTheRest) {
  Start();
  // A Windows path with backslashes: the folder is dropped and ".txt" is added, so Office.cfg
  // becomes Office.cfg.txt. The later /home/a/PhoneCNF.TXT shows that a slash also ends the folder
  // and that a name already ending in .TXT is kept as it is.
  Send("REQ upload C:\\Velto\\Office.cfg\r\n");
  ASSERT_EQ(port.transfers.size(), 1u);
  EXPECT_EQ(port.transfers[0].direction, TftpDirection::kRead);
  EXPECT_EQ(port.transfers[0].file_name, "Office.cfg.txt");
  EXPECT_EQ(port.transfers[0].max_read, kSettingsBufferSize);
  // The comment line is skipped. The unknown name and the line without '=' each get an "IND upload
  // unknown" line and make the status 1, yet the known values are still stored and SettingsChanged
  // is called once.
  session->OnTransferDone(
      Succeeded("# saved\r\nProf1_Name=Desk\r\nBogus=1\r\nVDPTTL=7\r\nno equal sign\r\n"));
  EXPECT_EQ(port.Written(),
            "IND upload unknown Bogus=1\r\nIND upload unknown no equal sign\r\nCNF upload 1\r\n");
  EXPECT_EQ(store.values["Prof1_Name"], "Desk");
  EXPECT_EQ(store.values["VDPTTL"], "7");
  EXPECT_EQ(port.changes, 1);

  port.writes.clear();
  Send("REQ upload /home/a/PhoneCNF.TXT\r\n");
  EXPECT_EQ(port.transfers.back().file_name, "PhoneCNF.TXT");
  session->OnTransferDone(Succeeded("Prof1_Name=Desk\r\n"));
  EXPECT_EQ(port.Written(), "CNF upload 0\r\n");
}

// A phone that rejects a good setting, and one that keeps another value than it was
// sent, as the read-back of an export must find them.
TEST_F(SessionTest, ScriptedRejectionsAndAlterationsOfAnUpload) {
  PhoneBehaviour behaviour;
  behaviour.reject_on_upload = {"vdpttl"};
  behaviour.alter_on_upload = {"Prof1_Name=Altered"};
  Start(behaviour);
  Send("REQ upload x.txt\r\n");
  // The rejection matches VDPTTL regardless of case, and the echoed line is trimmed of its outer
  // blanks. The rejected setting keeps its default of 180, the alteration replaces the Desk sent
  // for Prof1_Name, and the last line is taken although it has no line end.
  session->OnTransferDone(Succeeded("Prof1_Name=Desk\r\n  VDPTTL = 7 \r\nProf1_SSID=lab"));
  EXPECT_EQ(port.Written(), "IND upload unknown VDPTTL = 7\r\nCNF upload 1\r\n");
  EXPECT_EQ(store.values["VDPTTL"], "180");
  EXPECT_EQ(store.values["Prof1_SSID"], "lab");
  EXPECT_EQ(store.values["Prof1_Name"], "Altered");
}

// Files named by the received settings are read by path; the first failure
// decides the status.
TEST_F(SessionTest, UploadReadsTheFilesTheSettingsName) {
  struct Case {
    bool ring_fails;
    bool image_fails;
    const char* reply;
  };
  for (const Case& c :
       {Case{false, false, "CNF upload 0\r\n"}, Case{true, false, "CNF upload 6\r\n"},
        Case{false, true, "CNF upload 3\r\n"}}) {
    Start();
    port.transfers.clear();
    port.writes.clear();
    // These settings make the upload read the ring tone and then the firmware image, each by its
    // full path, after the settings file.
    store.values["RingToneFile"] = "C:\\tones\\ring1.wav";
    store.values["NewFirmwareImageUpgrade"] = "enable";
    store.values["NewFirmwareImageFilename"] = "C:\\fw\\p006_2.bin";
    Send("REQ upload x.txt\r\n");
    session->OnTransferDone(Succeeded("VDPTTL=9\r\n"));
    ASSERT_EQ(port.transfers.size(), 2u);
    EXPECT_EQ(port.transfers[1].file_name, "C:\\tones\\ring1.wav");
    session->OnTransferDone(c.ring_fails ? Failed() : Succeeded("RIFF"));
    if (!c.ring_fails) {
      ASSERT_EQ(port.transfers.size(), 3u);
      EXPECT_EQ(port.transfers[2].file_name, "C:\\fw\\p006_2.bin");
      session->OnTransferDone(c.image_fails ? Failed() : Succeeded("image"));
    }
    EXPECT_EQ(port.Written(), c.reply);
  }
}

// A failed settings transfer ends with status 2 and stores nothing, so SettingsChanged is never
// called.
TEST_F(SessionTest, UploadWhoseSettingsTransferFailsEndsWithStatusTwo) {
  Start();
  Send("REQ upload x.txt\r\n");
  session->OnTransferDone(Failed());
  EXPECT_EQ(port.Written(), "CNF upload 2\r\n");
  EXPECT_EQ(port.changes, 0);
}

TEST_F(SessionTest, FirmwareUpgradeReadsTheImageByPath) {
  Start();
  // The firmware path is used unchanged as the file name, backslashes included; a successful read
  // gives status 0, a failed one gives 1.
  Send("REQ fwupgrade c:\\fw\\p006_2.bin\r\n");
  ASSERT_EQ(port.transfers.size(), 1u);
  EXPECT_EQ(port.transfers[0].file_name, "c:\\fw\\p006_2.bin");
  session->OnTransferDone(Succeeded("image"));
  Send("REQ fwupgrade /tmp/zrterm_5837.pkc\r\n");
  session->OnTransferDone(Failed());
  EXPECT_EQ(port.Written(), "CNF fwupgrade 0\r\nCNF fwupgrade 1\r\n");
}

TEST_F(SessionTest, AnswersKeepAliveDuringATransferAndQueuesTheRest) {
  Start();
  // While the import runs, probe and getmac are answered at once, but logout is queued and
  // answered right after the import confirmation.
  Send("REQ import\r\nREQ probe\r\nREQ logout\r\nREQ getmac\r\n");
  EXPECT_EQ(port.Written(), ImportIndication() + "CNF probe\r\nCNF getmac 02:00:00:00:58:37\r\n");
  session->OnTransferDone(Succeeded());
  EXPECT_EQ(port.writes[port.writes.size() - 2].first, "CNF import 0\r\n");
  EXPECT_EQ(port.writes.back().first, "CNF logout\r\n");
}

TEST_F(SessionTest, FactoryDefaultRestoresTheDefaultsAndCloses) {
  Start();
  store.values["VDPTTL"] = "1";
  const int resets = store.resets;
  // FactoryDefault resets the store, reports the change and closes the connection without a reply;
  // the probe in the same read gets no answer.
  Send("REQ FactoryDefault\r\nREQ probe\r\n");
  EXPECT_EQ(store.resets, resets + 1);
  EXPECT_EQ(store.values["VDPTTL"], "180");
  EXPECT_EQ(port.changes, 1);
  EXPECT_EQ(port.closes, 1);
  EXPECT_EQ(port.Written(), "") << "no reply, nothing after it";
}

TEST_F(SessionTest, BootCodeModeAnswersOnlyModeAndFirmwareUpgrade) {
  PhoneBehaviour behaviour;
  behaviour.boot_code = true;
  Start(behaviour);
  // With boot_code the phone reports mode 0, gives no answer to login, probe or import, and still
  // reads the image and confirms fwupgrade.
  Send(
      "REQ mode\r\nREQ login admin qopwix\r\n\r\nREQ probe\r\nREQ import\r\nREQ fwupgrade "
      "a.bin\r\n");
  session->OnTransferDone(Succeeded("image"));
  EXPECT_EQ(port.Written(), "CNF mode 0\r\nCNF fwupgrade 0\r\n");
}

TEST_F(SessionTest, ForcedStatusesReplaceTheOutcome) {
  PhoneBehaviour behaviour;
  behaviour.login_status = 7;
  behaviour.import_status = 2;
  behaviour.upload_status = 15;
  behaviour.fwupgrade_status = 9;
  Start(behaviour);
  // Each forced status is written in place of the real outcome, for the successes (login, import,
  // upload) as well as for the failed fwupgrade.
  Send("REQ login admin qopwix\r\n\r\nREQ import\r\n");
  session->OnTransferDone(Succeeded());
  Send("REQ upload a.txt\r\n");
  session->OnTransferDone(Succeeded("VDPTTL=1\r\n"));
  Send("REQ fwupgrade a.bin\r\n");
  session->OnTransferDone(Failed());
  EXPECT_EQ(port.Written(), "CNF login 7\r\n" + ImportIndication() +
                                "CNF import 2\r\nCNF upload 15\r\nCNF fwupgrade 9\r\n");
}

// A phone that does its transfers but never confirms: it still answers the keep-alive,
// and what else is asked waits.
TEST_F(SessionTest, WithheldConfirmationNeverComes) {
  PhoneBehaviour behaviour;
  behaviour.withhold = "import";
  Start(behaviour);
  Send("REQ import\r\n");
  ASSERT_EQ(port.transfers.size(), 1u);
  // The import transfer succeeds but no CNF import is ever written, so the session stays busy:
  // probe is still answered and logout waits in the queue.
  session->OnTransferDone(Succeeded());
  Send("REQ logout\r\nREQ probe\r\n");
  EXPECT_EQ(port.Written(), ImportIndication() + "CNF probe\r\n");
  EXPECT_TRUE(session->Busy());
}

TEST_F(SessionTest, ScriptedReplyFaults) {
  PhoneBehaviour behaviour;
  behaviour.split = PhoneBehaviour::Split{"login", 7, 50};
  behaviour.join = "logout";
  behaviour.mode_without_status = true;
  behaviour.probe_limit = 2;
  behaviour.mac_change = PhoneBehaviour::MacChange{2, "02:00:00:00:99:99"};
  Start(behaviour);

  // The reply is split at byte 7: "CNF log" goes out at once and the rest follows as a second
  // write 50 ms later.
  Send("REQ login admin qopwix\r\n\r\n");
  ASSERT_EQ(port.writes.size(), 2u);
  EXPECT_EQ(port.writes[0], (std::pair<std::string, int>{"CNF log", 0}));
  EXPECT_EQ(port.writes[1], (std::pair<std::string, int>{"in 0\r\n", 50}));

  port.writes.clear();
  // join holds the logout reply and sends it, followed by an empty line, in one write with the
  // next reply; mode_without_status drops the status from CNF mode.
  Send("REQ logout\r\n");
  EXPECT_TRUE(port.writes.empty()) << "held for the next reply";
  Send("REQ mode\r\n");
  ASSERT_EQ(port.writes.size(), 1u);
  EXPECT_EQ(port.writes[0].first, "CNF logout\r\n\r\nCNF mode\r\n");

  port.writes.clear();
  // With probe_limit 2 only the first two probes are answered, and the new MAC is reported from
  // the second getmac on.
  Send("REQ probe\r\nREQ probe\r\nREQ probe\r\nREQ getmac\r\nREQ getmac\r\nREQ getmac\r\n");
  EXPECT_EQ(port.Written(),
            "CNF probe\r\nCNF probe\r\nCNF getmac 02:00:00:00:58:37\r\n"
            "CNF getmac 02:00:00:00:99:99\r\nCNF getmac 02:00:00:00:99:99\r\n");
}

TEST_F(SessionTest, ClosesTheConnectionAtTheScriptedPoint) {
  struct Case {
    const char* command;
    ClosePoint point;
    std::string written;
    size_t transfers;
  };
  // The points cut the sequence at different places: before any reply, after the reply, after the
  // import indication but before the transfer, once the transfer has started, and after the
  // confirmation. In each case the later probe goes unanswered and the connection is closed
  // exactly once.
  const Case cases[] = {
      {"login", ClosePoint::kRequest, "", 0},
      {"login", ClosePoint::kReply, "CNF login 0\r\n", 0},
      {"import", ClosePoint::kIndication, ImportIndication(), 0},
      {"import", ClosePoint::kTransfer, ImportIndication(), 1},
      {"import", ClosePoint::kReply, ImportIndication() + "CNF import 0\r\n", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    PhoneBehaviour behaviour;
    behaviour.close = PhoneBehaviour::Close{c.command, c.point};
    // Reset by assignment so that the write, transfer and close records start from zero in each
    // case.
    port = RecordingSessionPort{};
    Start(behaviour);
    // Login needs a user and a password while import takes no argument; the first letter tells the
    // two commands apart.
    Send(std::string("REQ ") + c.command +
         (c.command[0] == 'l' ? " admin qopwix\r\n\r\n" : "\r\n"));
    // Only the reply point needs the transfer to end; at the transfer point the connection closes
    // while the transfer is still running.
    if (!port.transfers.empty() && c.point == ClosePoint::kReply) {
      session->OnTransferDone(Succeeded());
    }
    Send("REQ probe\r\n");
    EXPECT_EQ(port.Written(), c.written);
    EXPECT_EQ(port.transfers.size(), c.transfers);
    EXPECT_EQ(port.closes, 1);
    EXPECT_TRUE(session->CloseRequested());
  }
}

}  // namespace
}  // namespace phonesim
