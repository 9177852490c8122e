// The ports of a bench named on the command line, their labels, the limit of a run, and
// the claims that keep one MAC on one port at a time.

#include "fleet/bench_ports.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "fleet/bench_identities.h"
#include "fleet/bench_limit.h"

namespace mivo::fleet {
namespace {

// ParsePortSpec splits at the last '=', so "a=b=usb1" keeps "a=b" as the label, and text without
// '=' is a bare interface. An empty interface is reported before an empty label, which is why ""
// gets the interface message. A name that is too long, or holds a slash, a blank or "..", gets one
// refusal naming it. A control character gets its own message, in either part.
TEST(BenchPortsTest, PortSpecsAreLabelledInterfacesOrRefusedWithTheReason) {
  struct Case {
    const char* text;
    std::optional<PortSpec> spec;
    const char* error;
  };
  const Case cases[] = {
      {"usb0", PortSpec{"", "usb0"}, ""},
      {"left=enp0s20u1", PortSpec{"left", "enp0s20u1"}, ""},
      {"Hub A, 3=usb3", PortSpec{"Hub A, 3", "usb3"}, ""},
      {"a=b=usb1", PortSpec{"a=b", "usb1"}, ""},
      {"=usb0", std::nullopt, "--port LABEL=IFNAME: the label is empty"},
      {"left=", std::nullopt, "--port LABEL=IFNAME: the interface name is empty"},
      {"", std::nullopt, "--port LABEL=IFNAME: the interface name is empty"},
      {"x=averyveryverylongname", std::nullopt,
       "--port: no interface can be named \"averyveryverylongname\""},
      {"x=../usb0", std::nullopt, "--port: no interface can be named \"../usb0\""},
      {"x=usb 0", std::nullopt, "--port: no interface can be named \"usb 0\""},
      {"x=..", std::nullopt, "--port: no interface can be named \"..\""},
      {"x=usb\n0", std::nullopt, "--port: an interface name holds no control character"},
      {"a\x1b[2J=usb0", std::nullopt, "--port LABEL=IFNAME: the label holds a control character"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.text);
    std::string error;
    // Each case checks both the result and the exact error, so an accepted spec must leave the
    // error empty.
    EXPECT_EQ(ParsePortSpec(test.text, error), test.spec);
    EXPECT_EQ(error, test.error);
  }
  EXPECT_FALSE(PortSpecsProblem({{"a", "usb0"}, {"b", "usb1"}, {"", "usb2"}}));
  EXPECT_EQ(PortSpecsProblem({{"a", "usb0"}, {"b", "usb0"}}),
            "--port: interface usb0 is named twice");
  EXPECT_EQ(PortSpecsProblem({{"a", "usb0"}, {"a", "usb1"}}), "--port: label a is given twice");
  // Labels are compared after a missing one falls back to its interface name, so "usb1" given as a
  // label clashes with the unlabelled usb1.
  EXPECT_EQ(PortSpecsProblem({{"usb1", "usb0"}, {"", "usb1"}}),
            "--port: label usb1 is given twice");
}

// The label is the one given, else the USB path of the adapter's device (stable for a
// physical port whatever the phone), else the interface name.
TEST(BenchPortsTest, LabelsComeFromTheGivenNameTheUsbPathOrTheInterface) {
  struct Case {
    const char* target;
    const char* usbPath;
  };
  // Only the last part of the device link counts, and it must read like a USB interface: numbers,
  // a dash, dotted port numbers, then ':' and more. The USB path is what stands before ':'. The
  // device itself, a letter among the ports, a "usb" prefix or a PCI address give "".
  const Case cases[] = {
      {"../../../1-1.2:1.0", "1-1.2"},
      {"../../../devices/pci0000:00/0000:00:14.0/usb3/3-4/3-4.1/3-4.1.3/3-4.1.3:1.0", "3-4.1.3"},
      {"2-1:2.1", "2-1"},
      {"../../../0000:00:1f.6", ""},  // a PCI network card
      {"../../../1-1.2", ""},         // the device itself, not one of its interfaces
      {"../../../1-1.x:1.0", ""},
      {"../../../usb1-1:1.0", ""},
      {"", ""},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.target);
    EXPECT_EQ(UsbPathFromDeviceLink(test.target), test.usbPath);
  }
  // The given label wins even over a USB path. The interface name is used only when the link names
  // no USB device.
  EXPECT_EQ(PortLabel("left", "../../../1-1.2:1.0", "usb0"), "left");
  EXPECT_EQ(PortLabel("", "../../../1-1.2:1.0", "usb0"), "1-1.2");
  EXPECT_EQ(PortLabel("", "", "usb0"), "usb0");
}

TEST(BenchLimitTest, SelectsGroupsAndMacsAndRefusesNamesThatSelectNothing) {
  Inventory inventory;
  InventoryRow row;
  for (const auto& [mac, group] :
       std::vector<std::pair<std::string, std::string>>{{"02:00:00:00:00:01", "Lab"},
                                                        {"02:00:00:00:00:02", "Sales"},
                                                        {"02:00:00:00:00:03", ""}}) {
    row.mac = mac;
    row.group = group;
    inventory.rows.push_back(row);
  }
  std::string error;
  // Names are trimmed of blanks, and a MAC may be written without colons. The third phone has no
  // group, yet its MAC selects it. Groups and MACs together make the selection.
  const std::optional<BenchLimit> limit = ParseLimit(" Lab , 020000000003", inventory, error);
  ASSERT_TRUE(limit) << error;
  EXPECT_TRUE(limit->Selects(inventory.rows[0]));
  EXPECT_FALSE(limit->Selects(inventory.rows[1]));
  EXPECT_TRUE(limit->Selects(inventory.rows[2]));
  // Group names ignore case, as secrets sections name them.
  const std::optional<BenchLimit> lower = ParseLimit("lab", inventory, error);
  ASSERT_TRUE(lower) << error;
  EXPECT_TRUE(lower->Selects(inventory.rows[0]));
  EXPECT_FALSE(lower->Selects(inventory.rows[1]));
  EXPECT_FALSE(lower->Selects(inventory.rows[2]));

  struct Case {
    const char* text;
    const char* error;
  };
  // An empty item anywhere refuses the whole limit. So does a group with no phone, or a MAC
  // missing from the inventory.
  const Case refused[] = {
      {"Lab,,Sales",
       "--limit: an empty name (SEL is group names and MAC addresses separated by commas)"},
      {"", "--limit: an empty name (SEL is group names and MAC addresses separated by commas)"},
      {"labs", "--limit: no phone of the inventory is in group \"labs\""},
      {"02:00:00:00:00:09", "--limit: 02:00:00:00:00:09 is not in the inventory"},
  };
  for (const Case& test : refused) {
    SCOPED_TRACE(test.text);
    // The error is cleared so that each case shows only its own message.
    error.clear();
    EXPECT_FALSE(ParseLimit(test.text, inventory, error));
    EXPECT_EQ(error, test.error);
  }
}

// Claim returns nullopt when the port gets, or already holds, the MAC; otherwise it returns the
// port holding it. Release by another port leaves the claim in place.
TEST(PortClaimsTest, OneMacIsHeldByOnePortAtATime) {
  PortClaims claims;
  const std::string mac = "02:00:00:00:00:01";
  EXPECT_EQ(claims.Claim(mac, "p1"), std::nullopt);
  EXPECT_EQ(claims.Claim(mac, "p1"), std::nullopt);
  EXPECT_EQ(claims.Claim(mac, "p2"), "p1");
  claims.Release(mac, "p2");  // not its claim: nothing
  EXPECT_EQ(claims.Claim(mac, "p2"), "p1");
  claims.Release(mac, "p1");
  EXPECT_EQ(claims.Claim(mac, "p2"), std::nullopt);

  // Handled gives nullopt to p2, which holds the MAC, and names p2 to p4.
  EXPECT_EQ(claims.Handled(mac, "p2"), std::nullopt);
  EXPECT_EQ(claims.Handled(mac, "p4"), "p2");

  // Ports racing for the same MAC: exactly one wins each round.
  for (int round = 0; round < 50; ++round) {
    // Each round uses a fresh MAC, from 02:00:00:00:01:10 up to :59, so an earlier round's winner
    // never holds it.
    const std::string raced = "02:00:00:00:01:" + std::to_string(10 + round);
    std::atomic<int> winners{0};
    std::vector<std::thread> ports;
    for (int port = 0; port < 8; ++port) {
      ports.emplace_back([&, port] {
        // Eight threads claim at once. The atomic counter tallies the nullopt answers, and exactly
        // one is expected.
        if (!claims.Claim(raced, "p" + std::to_string(port))) ++winners;
      });
    }
    for (std::thread& thread : ports) thread.join();
    EXPECT_EQ(winners, 1);
  }
}

}  // namespace
}  // namespace mivo::fleet
