// The USB link address setup and the watch on interfaces on the real network stack,
// inside network namespaces that the test creates and deletes. Needs root; nothing leaves the
// test's own namespaces.

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <memory>
#include <set>

#include "link/nl/link_watch.h"
#include "testsupport/child_process.h"
#include "testsupport/network_namespace.h"
#include "testsupport/phonesim_process.h"
#include "testsupport/temp_folder.h"

namespace mivo::link {
namespace {

using testsupport::PhonesimProcess;
using testsupport::ReadFile;
using testsupport::RunShell;
using testsupport::TempFolder;

const std::string kTool = USB_LINK_SETUP_TOOL;
const std::string kPhonesim = std::getenv("PHONESIM") ? std::getenv("PHONESIM") : PHONESIM_PATH;
const std::string kCli = std::getenv("MIVO_CLI") ? std::getenv("MIVO_CLI") : MIVO_CLI_PATH;

// A namespace of the test's own, with the addresses of one of its interfaces at hand.
class Namespace : public testsupport::NetworkNamespace {
 public:
  Namespace() : NetworkNamespace("mivo-link") {}
  std::string Addresses(const std::string& device) const {
    return Output("ip -4 -o addr show dev " + device);
  }
};

class UsbLinkNamespace : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testsupport::CanMakeNamespaces()) GTEST_SKIP() << "network namespaces need root and ip";
    testsupport::RemoveStaleNamespaces("mivo-link");
  }
};

TEST_F(UsbLinkNamespace, ReplacesEarlierAddressesOfTheAliasedAdapterOnly) {
  Namespace pc;
  ASSERT_TRUE(pc.ok());
  ASSERT_EQ(pc.Ip("link add usb0 type veth peer name other0"), 0);
  ASSERT_EQ(pc.Ip("link set usb0 alias 'Velto 5837 USB Remote NDIS'"), 0);
  for (const char* device : {"usb0", "other0"})
    ASSERT_EQ(pc.Ip(std::string("link set ") + device + " up"), 0);
  ASSERT_EQ(pc.Ip("addr add 192.168.1.2/24 dev usb0"), 0);
  ASSERT_EQ(pc.Ip("addr add 192.168.1.9/24 dev usb0"), 0);
  ASSERT_EQ(pc.Ip("addr add 192.168.1.50/24 dev other0"), 0);

  EXPECT_EQ(pc.Exec(kTool + " >/dev/null"), 0);
  const std::string usb = pc.Addresses("usb0");
  EXPECT_NE(usb.find("192.168.1.2/24"), std::string::npos) << usb;
  EXPECT_EQ(usb.find("192.168.1.9/"), std::string::npos) << usb;
  EXPECT_NE(pc.Addresses("other0").find("192.168.1.50/24"), std::string::npos);

  // 192.168.1.2 held by another interface: the next free one is taken.
  ASSERT_EQ(pc.Ip("addr add 192.168.1.2/32 dev lo"), 0);
  EXPECT_EQ(pc.Exec(kTool + " >/dev/null"), 0);
  EXPECT_NE(pc.Addresses("usb0").find("192.168.1.3/24"), std::string::npos) << pc.Addresses("usb0");
}

// A bench's port sets up its own adapter: the other USB link keeps its address.
TEST_F(UsbLinkNamespace, SetupOfOneNamedAdapterLeavesTheOtherLinksAlone) {
  Namespace pc;
  ASSERT_TRUE(pc.ok());
  for (const char* device : {"usb0", "usb1"}) {
    ASSERT_EQ(pc.Ip(std::string("link add ") + device + " type veth peer name p" + device), 0);
    ASSERT_EQ(pc.Ip(std::string("link set ") + device + " alias 'Velto 5837 USB' up"), 0);
  }
  ASSERT_EQ(pc.Ip("addr add 192.168.1.2/24 dev usb0"), 0);
  ASSERT_EQ(pc.Ip("addr add 192.168.1.9/24 dev usb1"), 0);

  EXPECT_EQ(pc.Exec(kTool + " usb1 >/dev/null"), 0);
  EXPECT_NE(pc.Addresses("usb0").find("192.168.1.2/24"), std::string::npos) << pc.Addresses("usb0");
  const std::string usb1 = pc.Addresses("usb1");
  EXPECT_NE(usb1.find("192.168.1.3/24"), std::string::npos) << usb1;  // .2 is usb0's
  EXPECT_EQ(usb1.find("192.168.1.9/"), std::string::npos) << usb1;

  TempFolder folder;
  EXPECT_EQ(pc.Exec(kTool + " usb7 > " + (folder / "out").string()), 1);
  EXPECT_EQ(ReadFile(folder / "out"), "usb7 not found or not activated !\n");
}

// The watch a bench's ports follow: an adapter plugged in, its alias, its carrier, its
// removal, each seen as it happens.
TEST_F(UsbLinkNamespace, LinkWatchSeesAdaptersComeGetTheirCarrierAndGo) {
  Namespace pc;
  ASSERT_TRUE(pc.ok());
  std::unique_ptr<LinkWatch> watch;
  {
    testsupport::InNamespace inside(pc.name());
    ASSERT_TRUE(inside.ok());
    watch = std::make_unique<LinkWatch>();  // its sockets stay in the namespace
  }
  ASSERT_TRUE(watch->IsOpen());
  const std::vector<InterfaceState> now = watch->Snapshot();
  ASSERT_EQ(now.size(), 1u);
  EXPECT_EQ(now[0].name, "lo");

  std::map<std::string, InterfaceState> seen;
  std::set<std::string> removed;
  auto until = [&](const std::function<bool()>& done) {
    return testsupport::WaitUntil([&] {
      bool lost = false;
      for (const LinkWatch::Change& change : watch->Read(lost)) {
        if (change.removed) {
          removed.insert(change.state.name);
          seen.erase(change.state.name);
        } else {
          seen[change.state.name] = change.state;
        }
      }
      EXPECT_FALSE(lost);
      return done();
    });
  };
  ASSERT_EQ(pc.Ip("link add usb0 type veth peer name phone0"), 0);
  EXPECT_TRUE(until([&] { return seen.count("usb0") == 1; }));
  EXPECT_FALSE(seen["usb0"].up);
  // The kernel tells of an alias set on an interface that is down once it comes up.
  ASSERT_EQ(pc.Ip("link set usb0 alias 'Velto 5837 USB'"), 0);
  ASSERT_EQ(pc.Ip("link set usb0 up"), 0);
  EXPECT_TRUE(until([&] { return seen["usb0"].up; }));
  EXPECT_EQ(seen["usb0"].alias, "Velto 5837 USB");
  EXPECT_FALSE(seen["usb0"].carrier);  // nobody at the other end yet
  ASSERT_EQ(pc.Ip("link set phone0 up"), 0);
  EXPECT_TRUE(until([&] { return seen["usb0"].carrier; }));
  ASSERT_EQ(pc.Ip("link del usb0"), 0);
  EXPECT_TRUE(until([&] { return removed.count("usb0") == 1 && removed.count("phone0") == 1; }));
  EXPECT_EQ(InterfaceDeviceLink("usb0"), "");  // a veth has no device
}

TEST_F(UsbLinkNamespace, WithoutTheAliasNothingChangesAndTheMessageNamesTheAdapter) {
  Namespace pc;
  ASSERT_TRUE(pc.ok());
  ASSERT_EQ(pc.Ip("link add usb0 type veth peer name usb1"), 0);
  ASSERT_EQ(pc.Ip("link set usb0 up"), 0);
  ASSERT_EQ(pc.Ip("addr add 192.168.1.2/24 dev usb0"), 0);
  TempFolder folder;
  EXPECT_EQ(pc.Exec(kTool + " > " + (folder / "out").string()), 1);
  EXPECT_EQ(ReadFile(folder / "out"), "Velto 5837 USB not found or not activated !\n");
  EXPECT_NE(pc.Addresses("usb0").find("192.168.1.2/24"), std::string::npos);
}

// The phone at 192.168.1.1 in a second namespace, reached through the veth after the
// setup gave the PC's side its address: connect, mode, login.
TEST_F(UsbLinkNamespace, ConnectReachesThePhoneThroughTheUsbLink) {
  if (kPhonesim.empty() || kCli.empty()) GTEST_SKIP() << "phonesim or mivo-cli not built";
  Namespace pc;
  Namespace phoneSide;
  ASSERT_TRUE(pc.ok() && phoneSide.ok());
  ASSERT_EQ(pc.Ip("link add usb0 type veth peer name eth0 netns " + phoneSide.name()), 0);
  ASSERT_EQ(pc.Ip("link set usb0 alias 'Velto 5837 USB'"), 0);
  ASSERT_EQ(pc.Ip("link set usb0 up"), 0);
  ASSERT_EQ(phoneSide.Ip("addr add 192.168.1.1/24 dev eth0"), 0);
  ASSERT_EQ(phoneSide.Ip("link set eth0 up"), 0);

  testsupport::PhonesimStart inPhoneSide;
  inPhoneSide.listen = "192.168.1.1:0";
  inPhoneSide.wrapper = {"ip", "netns", "exec", phoneSide.name()};
  PhonesimProcess phone(kPhonesim, {"--allow-remote"}, inPhoneSide);
  ASSERT_NE(phone.Port(), 0) << phone.FirstLine();
  const std::string port = phone.FirstLine();
  TempFolder folder;
  const int status = pc.Exec("env -u MIVO_PHONE_ADDRESS " + kCli + " connect --phone-port " + port +
                             " > " + (folder / "out").string() + " 2>&1");
  EXPECT_EQ(status, 0) << ReadFile(folder / "out");
  EXPECT_NE(ReadFile(folder / "out").find("MAC address: 02:00:00:00:58:37"), std::string::npos);
  EXPECT_NE(pc.Addresses("usb0").find("192.168.1.2/24"), std::string::npos);
}

}  // namespace
}  // namespace mivo::link
