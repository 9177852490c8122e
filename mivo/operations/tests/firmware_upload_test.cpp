#include "operations/firmware_upload.h"

#include <gtest/gtest.h>

#include "operations/log_history.h"
#include "operations/tests/operation_fixture.h"
#include "testsupport/temp_folder.h"

namespace mivo::operations {
namespace {

using link::PhoneLinkState;
using testing::OperationFixture;

struct FirmwareTest : OperationFixture {
  mivo::testsupport::TempFolder dir;
  FirmwareUpload upload{{channel, link, ui, timers, tftp, files, displays}};

  void SetUp() override {
    OperationFixture::SetUp();
    ui.onHint = [this](UpdateHint hint, const HintArgument& argument) {
      DispatchHint(upload, hint, argument, link.GetLinkState());
    };
  }
  void Tick(int times = 1) {
    for (int i = 0; i < times; ++i) upload.OnTimer(FirmwareUpload::kTimer);
  }
  void PhoneStartsReading(std::uint64_t blocks) {
    tftp.kind = link::TransferKind::SendFirmware;
    tftp.total = blocks;
    tftp.current = 0;
    link.NotifyAllViews(UpdateHint::kTftpEvent, TransferKind::SendFirmware);
  }
};

// A path in capitals: the phone is sent it in small letters; the file is served under
// that name from its own path.
TEST_F(FirmwareTest, UploadRunsThroughTransferAndWritePhases) {
  const std::string path = dir.Write("P006Image.BIN", "image");
  std::string lower = path;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  ui.askAnswers.push_back(MessageAnswer::kOk);
  ASSERT_TRUE(upload.Start(path));
  EXPECT_EQ(ui.messages.back().text,
            "The Velto 5837 phone needs to be rebooted \nto complete the process of uploading "
            "Firmware Image.\n\nContinue ?");
  EXPECT_TRUE(Sent("REQ settimeout 10\r\n"));
  EXPECT_TRUE(Sent("REQ fwupgrade " + lower + "\r\n"));
  ASSERT_EQ(files.offered.size(), 1u);
  EXPECT_EQ(files.offered[0], std::make_pair(lower, path));

  PhoneStartsReading(4);
  EXPECT_EQ(link.GetLinkState(), PhoneLinkState::FirmwareUpgrading);
  EXPECT_TRUE(displays.firmwareShown);
  EXPECT_TRUE(timers.IsRunning(FirmwareUpload::kTimer));
  tftp.current = 2;
  Tick();
  EXPECT_EQ(displays.statusText, "Status : 50%   (Upload Firmware Image)");

  // The transfer ends; the phone writes its flash: the bar counts ticks, short of the end.
  tftp.current = 4;
  Tick();
  link.NotifyAllViews(UpdateHint::kTftpEvent, TransferKind::Idle);
  EXPECT_EQ(ui.messages.back().text,
            "Firmware image is updating, please wait about one minute....");
  Tick(10);
  EXPECT_EQ(upload.writePhaseCounter(), 3u);
  EXPECT_EQ(displays.statusText, "Status : 75%   (Write Firmware Image)");

  Receive("CNF fwupgrade 0\r\n");
  EXPECT_EQ(upload.outcome(), FirmwareUpload::Outcome::kSucceeded);
  EXPECT_EQ(ui.messages.back().text, "Upload succeeded !");
  ASSERT_EQ(ui.logEntries.size(), 1u);
  EXPECT_EQ(ui.logEntries[0].type, LogType::kFirmwareUpload);
  EXPECT_EQ(ui.logEntries[0].imagePath, path);
  EXPECT_EQ(link.GetLinkState(), PhoneLinkState::Online);
  EXPECT_FALSE(displays.firmwareShown);
  EXPECT_FALSE(timers.IsRunning(FirmwareUpload::kTimer));
  EXPECT_TRUE(files.offered.empty());
}

TEST_F(FirmwareTest, OneBlockImageShowsAHundredPercentAtOnce) {
  ui.askAnswers.push_back(MessageAnswer::kOk);
  ASSERT_TRUE(upload.Start(dir.Write("p006.bin", "i")));
  PhoneStartsReading(1);
  Tick();
  EXPECT_EQ(displays.statusText, "Status : 100%   (Upload Firmware Image)");
}

TEST_F(FirmwareTest, FailureIsShownOnceAndTheWindowIsReset) {
  ui.askAnswers.push_back(MessageAnswer::kOk);
  ASSERT_TRUE(upload.Start(dir.Write("zrterm_5837.pkc", "i")));
  PhoneStartsReading(8);
  Receive("CNF fwupgrade 12\r\n");
  EXPECT_EQ(upload.outcome(), FirmwareUpload::Outcome::kFailed);
  EXPECT_EQ(ui.messages.back().text, "Unknown Upload Firmware Image Error !");
  EXPECT_EQ(link.GetLinkState(), PhoneLinkState::Online);
  EXPECT_EQ(upload.progressTotal(), 0u);
  EXPECT_TRUE(files.offered.empty());
}

// Message 2029: a link lost during the transfer resets the window and the state.
TEST_F(FirmwareTest, LinkLostDuringTheTransferResetsTheWindow) {
  ui.askAnswers.push_back(MessageAnswer::kOk);
  ASSERT_TRUE(upload.Start(dir.Write("p006.bin", "i")));
  PhoneStartsReading(8);
  channel.OnSocketEvent(link::kEventClose, 0);
  ASSERT_FALSE(ui.posted.empty());
  EXPECT_EQ(ui.posted.back(), std::make_pair(kCommandUploadFirmware, kMessageFirmwareReset));
  upload.OnLinkOffline();
  EXPECT_EQ(upload.outcome(), FirmwareUpload::Outcome::kCutOff);
  EXPECT_FALSE(displays.firmwareShown);
  EXPECT_EQ(link.GetLinkState(), PhoneLinkState::Offline);
  EXPECT_TRUE(files.offered.empty());
}

TEST_F(FirmwareTest, BootCodeModeTellsTheUserAndStaysInIt) {
  link.SetLinkState(PhoneLinkState::BootCodeMode);
  upload.OnOpened();
  EXPECT_EQ(ui.messages.back().text,
            "[ Boot Code Mode ] : \n\nPlease upload firmware image first!");
  ui.askAnswers.push_back(MessageAnswer::kOk);
  ASSERT_TRUE(upload.Start(dir.Write("p006.bin", "i")));
  Receive("CNF fwupgrade 0\r\n");
  EXPECT_EQ(upload.outcome(), FirmwareUpload::Outcome::kSucceeded);
  EXPECT_EQ(link.GetLinkState(), PhoneLinkState::BootCodeMode);
}

// What the phone confirms and what the TFTP server saw, in either order: the notice that the
// image is being written comes only while no answer has, a transfer that failed fails the
// upload, a status that is no number is no success, and an upload begun in boot code mode
// ends in boot code mode (the phone is not logged in), never On-Line.
TEST_F(FirmwareTest, OutcomeAsThePhoneAndTheServerSawIt) {
  const struct {
    const char* what;
    bool bootCode;
    bool complete;    // the image's transfer
    bool replyFirst;  // the confirmation before the end of the transfer
    const char* reply;
    bool succeeds;
    const char* last;  // the last message or error dialog ("ERR n")
    bool notice;       // "Firmware image is updating..." shown
  } cases[] = {
      {"logged in", false, true, false, "CNF fwupgrade 0", true, "Upload succeeded !", true},
      {"transfer failed", false, false, false, "CNF fwupgrade 0", false, "ERR 301", false},
      {"failure before the last ACK", false, true, true, "CNF fwupgrade 1", false, "ERR 301",
       false},
      {"no number", false, true, false, "CNF fwupgrade x", false,
       "Unknown Upload Firmware Image Error !", true},
      {"boot code, success", true, true, false, "CNF fwupgrade 0", true, "Upload succeeded !",
       true},
      {"boot code, failure", true, true, false, "CNF fwupgrade 1", false, "ERR 301", true},
  };
  const std::string image = dir.Write("p006.bin", "image");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    link.SetLinkState(c.bootCode ? PhoneLinkState::BootCodeMode : PhoneLinkState::Online);
    ui.messages.clear();
    ui.errorDialogs.clear();
    ui.askAnswers.push_back(MessageAnswer::kOk);
    ASSERT_TRUE(upload.Start(image));
    PhoneStartsReading(4);
    tftp.current = 4;
    Tick();
    if (c.replyFirst) Receive(std::string(c.reply) + "\r\n");
    tftp.complete = c.complete;
    link.NotifyAllViews(UpdateHint::kTftpEvent, TransferKind::Idle);
    tftp.complete = true;
    if (!c.replyFirst) Receive(std::string(c.reply) + "\r\n");

    EXPECT_EQ(upload.outcome(),
              c.succeeds ? FirmwareUpload::Outcome::kSucceeded : FirmwareUpload::Outcome::kFailed);
    std::vector<std::string> shown;
    for (const auto& m : ui.messages) shown.push_back(m.text);
    for (const auto& e : ui.errorDialogs) shown.push_back("ERR " + std::to_string(e.code));
    EXPECT_EQ(shown.back(), c.last);
    const bool notice = std::count(shown.begin(), shown.end(),
                                   "Firmware image is updating, please wait about one minute....");
    EXPECT_EQ(notice, c.notice);
    EXPECT_EQ(link.GetLinkState(),
              c.bootCode ? PhoneLinkState::BootCodeMode : PhoneLinkState::Online);
  }
}

// The phone has the answer limit for each sign, three times as long to write an image it
// read complete; past that the upload is given up and the window is ready again. The limit
// is the port's (mivo-cli's --answer-timeout).
TEST_F(FirmwareTest, PhoneThatNeverConfirmsIsGivenUp) {
  for (const bool bootCode : {false, true}) {
    SCOPED_TRACE(bootCode);
    FirmwareUpload quick{{channel, link, ui, timers, tftp, files, displays, 2}};
    ui.onHint = [&](UpdateHint hint, const HintArgument& argument) {
      if (hint == UpdateHint::kTftpEvent) DispatchHint(quick, hint, argument, link.GetLinkState());
    };
    link.SetLinkState(bootCode ? PhoneLinkState::BootCodeMode : PhoneLinkState::Online);
    ui.askAnswers.push_back(MessageAnswer::kOk);
    ASSERT_TRUE(quick.Start(dir.Write("p006.bin", "image")));
    quick.OnTimer(AnswerWatch::kTimer);
    PhoneStartsReading(4);  // a sign in time
    tftp.current = 4;
    link.NotifyAllViews(UpdateHint::kTftpEvent, TransferKind::Idle);
    for (int second = 1; second < 6; ++second) quick.OnTimer(AnswerWatch::kTimer);
    EXPECT_EQ(quick.outcome(), FirmwareUpload::Outcome::kRunning);
    quick.OnTimer(AnswerWatch::kTimer);
    EXPECT_EQ(quick.outcome(), FirmwareUpload::Outcome::kNoAnswer);
    EXPECT_EQ(ui.messages.back().text,
              "No response from phone! The firmware upload was not confirmed within 6 seconds.");
    EXPECT_EQ(link.GetLinkState(),
              bootCode ? PhoneLinkState::BootCodeMode : PhoneLinkState::Online);
    EXPECT_FALSE(displays.firmwareShown);
    EXPECT_TRUE(files.offered.empty());
  }
}

TEST_F(FirmwareTest, ImagePathWithALineBreakIsRefused) {
  EXPECT_FALSE(upload.Start(dir.Path("p006.bin\r\nREQ FactoryDefault")));
  EXPECT_EQ(ui.messages.back().text,
            "Firmware image filename and path can not contain control characters!");
  EXPECT_TRUE(stream.sent.empty());
}

TEST_F(FirmwareTest, RebootQuestionCancelledSendsNothing) {
  EXPECT_FALSE(upload.Start(dir.Write("p006.bin", "i")));
  EXPECT_TRUE(upload.questionRefused());
  EXPECT_TRUE(stream.sent.empty());
  EXPECT_TRUE(files.offered.empty());
}

TEST_F(FirmwareTest, FactoryResetAsksBeforeSending) {
  bool refused = false;
  EXPECT_FALSE(ResetToFactoryDefault(channel, link, ui, ui, &refused));
  EXPECT_TRUE(refused);
  EXPECT_EQ(ui.messages.back().text,
            "The Velto 5837 phone needs to power down \nto complete the process of resetting "
            "with factory default values.\n\nContinue ?");
  EXPECT_TRUE(stream.sent.empty());
  EXPECT_TRUE(ui.logEntries.empty());
  ui.askAnswers.push_back(MessageAnswer::kOk);
  // The phone powers down while the user reads that it does: an expected close, no 305.
  ui.whileOpen.push_back([] {});  // the question
  ui.whileOpen.push_back([&] { channel.OnSocketEvent(link::kEventClose, 0); });
  EXPECT_TRUE(ResetToFactoryDefault(channel, link, ui, ui, &refused));
  EXPECT_TRUE(Sent("REQ FactoryDefault\r\n"));
  EXPECT_EQ(ui.messages.back().text,
            "The Velto 5837 phone is resetting with factory default values and powering down...");
  EXPECT_EQ(ui.messages.back().icon, MessageIcon::kInformation);
  EXPECT_TRUE(ui.errorDialogs.empty());
  EXPECT_EQ(link.GetLinkState(), PhoneLinkState::Offline);
  ASSERT_EQ(ui.logEntries.size(), 1u);
  EXPECT_EQ(ui.logEntries[0].type, LogType::kFactoryReset);
}

}  // namespace
}  // namespace mivo::operations
