#pragma once

// The program against phonesim on loopback, through the real command channel and TFTP
// server: phonesim sends its TFTP requests to a port of this test process.

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "link/qt/link_session.h"
#include "testsupport/phonesim_process.h"
#include "testsupport/udp_port.h"

namespace mivo::app::testing {

inline constexpr int kPhoneLimitMs = 20000;

// The same for every phone of this test process, and reserved for it, so test programs may
// run side by side.
inline std::uint16_t PhoneTftpPort() {
  static const std::uint16_t port = testsupport::ReserveUdpPort();
  return port;
}

// phonesim (the PHONESIM program) with its log kept, and `options` after its own.
struct Phone {
  explicit Phone(std::vector<std::string> options = {}) {
    options.insert(options.begin(), {"-v", "--tftp-port", std::to_string(PhoneTftpPort())});
    testsupport::PhonesimStart start;
    start.captureLog = true;
    process =
        std::make_unique<testsupport::PhonesimProcess>(std::getenv("PHONESIM"), options, start);
  }
  // How often `text` stands in phonesim's log so far.
  int Count(const std::string& text) const {
    const std::string log = process->Log();
    int found = 0;
    for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) {
      ++found;
    }
    return found;
  }
  std::unique_ptr<testsupport::PhonesimProcess> process;
};

struct PhoneFixture : AppFixture {
  explicit PhoneFixture(const Phone& simulator)
      : AppFixture(simulator.process->Port(), {}, {}, PhoneTftpPort()), phone(simulator) {}

  link::LinkSession& Session() const { return *app->Session(); }
  link::PhoneLinkState State() const { return Session().link().GetLinkState(); }

  // Reaches the phone as Change Phone does, with the admin login flag set: the connect
  // logs in at once and starts the TFTP server, and the automatic import follows; returns
  // once that import has ended.
  bool ConnectAsAdmin() {
    if (!Startup()) return false;
    if (!QTest::qWaitFor([this] { return app->LinkState() == link::PhoneLinkState::ModeQuery; },
                         kPhoneLimitMs)) {
      return false;
    }
    Session().channel().Disconnect();
    Session().link().status().SetAdminLogin(1);
    const int imports = phone.Count("-> CNF import");
    app->RunLoginCommand();
    return QTest::qWaitFor(
        [&] {
          return State() == link::PhoneLinkState::Online && Session().tftpServer() != nullptr &&
                 phone.Count("-> CNF import") > imports && app->AutoImport().Window() == nullptr;
        },
        kPhoneLimitMs);
  }

  const Phone& phone;
};

}  // namespace mivo::app::testing
