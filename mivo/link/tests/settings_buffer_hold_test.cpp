// The TFTP server and the configuration loader share the application's settings buffer.

#include <gtest/gtest.h>

#include "link/testing/link_fakes.h"
#include "link/tftp_packet.h"
#include "link/tftp_server.h"
#include "settings/config_file.h"
#include "settings/phone_settings.h"
#include "settings/testing/fake_settings_ui.h"

namespace mivo::link {
namespace {

using namespace testing;  // NOLINT: the link fakes

constexpr char kPhone[] = "192.168.1.1";
constexpr std::uint16_t kPhonePort = 3000;

// The phone writes its settings while the setting error dialog of a load is open: the
// loader reads the buffer across the dialog, so the server refuses the write request and
// leaves the buffer as it is; once the load has ended, the same request is served.
TEST(SettingsBufferHold, WriteRequestDuringTheSettingErrorDialogIsRefused) {
  FakeDatagrams net;
  FakeTimers timers;
  FakeMessages linkUi;
  FakeFrame frame;
  FakeFiles files;
  SocketErrorReporter reporter(linkUi);
  SettingsBuffer buffer;
  CTftpServerWnd server({net, timers, linkUi, frame, reporter, files}, buffer.Bytes(),
                        buffer.Hold(), kPhone, 69);
  const std::string text = "Prof1_SSID=lab\r\nVDPTTL=300\r\nPhBook_Count=0\r\n";
  ASSERT_TRUE(buffer.Assign(text));

  PhoneSettings settings;
  mivo::testing::FakeSettingsUi ui;
  ui.Answer(SettingDialogResult::kSkip);
  std::string bufferSeenInside;
  ui.whileOpen.push_back([&] {
    server.OnDatagram(tftp::MakeRequest(tftp::kWrq, "PhoneCNF.txt"), kPhone, kPhonePort);
    const std::string data = "Prof1_SSID=evil\r\n";
    server.OnDatagram(tftp::MakeData(1, std::span<const char>(data.data(), data.size())), kPhone,
                      kPhonePort);
    bufferSeenInside = std::string(buffer.Text());
  });
  EXPECT_EQ(LoadBuffer(settings, LoadMode::kOpen, buffer, ui), LoadOutcome::kCompleted);

  EXPECT_EQ(bufferSeenInside, text);
  EXPECT_EQ(buffer.Text(), text);
  EXPECT_EQ(settings.WorkingText(settings.FindParameter("Prof1_SSID")), "lab");
  ASSERT_EQ(net.sent.size(), 1u);  // the refusal, and no ACK of the DATA
  const tftp::Packet refusal = tftp::ParsePacket(net.sent[0].bytes);
  EXPECT_EQ(refusal.opcode, tftp::kError);
  EXPECT_EQ(refusal.number, tftp::kErrorAccessViolation);
  EXPECT_EQ(net.sent[0].port, kPhonePort);
  EXPECT_EQ(server.Kind(), TransferKind::Idle);
  EXPECT_TRUE(frame.Kinds().empty());

  // The load is over: the phone's next write request is received.
  net.sent.clear();
  server.OnDatagram(tftp::MakeRequest(tftp::kWrq, "PhoneCNF.txt"), kPhone, kPhonePort);
  EXPECT_EQ(server.Kind(), TransferKind::ReceiveSettings);
  ASSERT_EQ(net.sent.size(), 1u);
  EXPECT_EQ(tftp::ParsePacket(net.sent[0].bytes).opcode, tftp::kAck);
}

}  // namespace
}  // namespace mivo::link
