/*
 * Checks that the USB link setup finds the phone's adapter, deletes its earlier addresses in the
 * link subnet and adds the first host number the network layer accepts. FakeNet answers the
 * network configuration port from its public fields and records every add attempt, add and delete,
 * while FakeMessages collects the warnings shown. SetupUsbLinkAddress picks the adapter by a
 * case-sensitive description prefix; SetupUsbLinkAddressOf picks it by adapter name.
 */
#include "link/usb_link_address.h"

#include <gtest/gtest.h>

#include <set>

#include "link/testing/link_fakes.h"

namespace mivo::link {
namespace {

using testing::FakeMessages;

class FakeNet : public NetConfigPort {
 public:
  std::vector<int> InterfaceIndexes() override { return indexes; }
  std::size_t LocalAddressCount() override { return localCount; }
  std::vector<AdapterInfo> Adapters() override { return adapters; }
  bool AddAddress(int index, const std::string& address, const std::string& mask) override {
    attempts.push_back(address);
    // Every call is logged in attempts first; an address in failing, or any mask but the 24-bit
    // one, is refused and not recorded as added.
    if (failing.count(address) != 0 || mask != "255.255.255.0") return false;
    added.push_back({index, address});
    return true;
  }
  bool DeleteAddress(int index, const AdapterAddress& address) override {
    deleted.push_back({index, address.address});
    return true;
  }

  // Index 5 is the USB adapter; dropping it from this list leaves the adapter unknown to the
  // interface table.
  std::vector<int> indexes = {1, 5};
  // Set to 0, setup succeeds without touching any address.
  std::size_t localCount = 2;
  // Loopback, then the USB adapter with two addresses in the link subnet and one outside it that
  // must survive.
  std::vector<AdapterInfo> adapters = {
      {1, "lo", {{"127.0.0.1", 8}}, "lo"},
      {5,
       "Velto 5837 USB Ethernet",
       {{"192.168.1.2", 24}, {"10.1.1.1", 8}, {"192.168.1.77", 24}},
       "usb0"},
  };
  std::set<std::string> failing;
  std::vector<std::string> attempts;
  std::vector<std::pair<int, std::string>> added;
  std::vector<std::pair<int, std::string>> deleted;
};

TEST(SetupUsbLinkAddress, ReplacesEarlierAddressesWithTheFirstFreeOne) {
  FakeNet net;
  FakeMessages ui;
  EXPECT_EQ(SetupUsbLinkAddress(net, ui), 1);
  // Both link-subnet addresses are deleted wherever they sit, and the one outside is kept.
  EXPECT_EQ(net.deleted,
            (std::vector<std::pair<int, std::string>>{{5, "192.168.1.2"}, {5, "192.168.1.77"}}));
  EXPECT_EQ(net.added, (std::vector<std::pair<int, std::string>>{{5, "192.168.1.2"}}));
  EXPECT_TRUE(ui.shown.empty());
}

TEST(SetupUsbLinkAddress, TriesTheNextHostWhenAnAddFails) {
  FakeNet net;
  FakeMessages ui;
  net.failing = {"192.168.1.2"};
  EXPECT_EQ(SetupUsbLinkAddress(net, ui), 1);
  // With host 2 refused, host 3 is tried next and kept.
  EXPECT_EQ(net.added, (std::vector<std::pair<int, std::string>>{{5, "192.168.1.3"}}));
}

TEST(SetupUsbLinkAddress, FailuresShowTheirMessage) {
  FakeMessages ui;
  FakeNet noAdapter;
  noAdapter.adapters.pop_back();
  EXPECT_EQ(SetupUsbLinkAddress(noAdapter, ui), 0);
  EXPECT_TRUE(noAdapter.attempts.empty());

  FakeNet allFail;
  for (int n = 2; n <= 255; ++n) allFail.failing.insert("192.168.1." + std::to_string(n));
  EXPECT_EQ(SetupUsbLinkAddress(allFail, ui), 0);
  // Host numbers 2 through 255 are tried in order: 254 attempts before giving up.
  EXPECT_EQ(allFail.attempts.size(), 254u);
  EXPECT_EQ(allFail.attempts.back(), "192.168.1.255");

  FakeNet unknownIndex;
  unknownIndex.indexes = {1};
  // The adapter exists but its index is missing from the interface table: nothing is tried, yet
  // the add error is shown rather than not-found.
  EXPECT_EQ(SetupUsbLinkAddress(unknownIndex, ui), 0);
  EXPECT_TRUE(unknownIndex.attempts.empty());

  EXPECT_EQ(ui.Texts(), (std::vector<std::string>{
                            "Velto 5837 USB not found or not activated !",
                            "Error add the IP address from 192.168.1.2 to 192.168.1.255 on Velto "
                            "5837 USB !",
                            "Error add the IP address from 192.168.1.2 to 192.168.1.255 on Velto "
                            "5837 USB !"}));
}

TEST(SetupUsbLinkAddress, EmptyAddressTableChangesNothing) {
  FakeNet net;
  FakeMessages ui;
  net.localCount = 0;
  EXPECT_EQ(SetupUsbLinkAddress(net, ui), 1);
  EXPECT_TRUE(net.deleted.empty());
  EXPECT_TRUE(net.attempts.empty());
}

TEST(SetupUsbLinkAddress, DescriptionPrefixIsCaseSensitive) {
  FakeNet net;
  FakeMessages ui;
  net.adapters[1].description = "velto 5837 usb";
  // A lowercased description no longer matches the prefix, so no adapter is found.
  EXPECT_EQ(SetupUsbLinkAddress(net, ui), 0);
  EXPECT_TRUE(net.deleted.empty());
}

// A bench sets up each port's adapter by its name: the other USB links keep their
// addresses (their phones are being provisioned), and an adapter without the alias is
// taken when named.
TEST(SetupUsbLinkAddressOf, ChangesTheNamedAdapterOnly) {
  FakeNet net;
  net.adapters.push_back({7, "Velto 5837 USB Ethernet", {{"192.168.1.2", 24}}, "usb1"});
  // Empty description: only its name can select it.
  net.adapters.push_back({9, "", {{"192.168.1.5", 24}}, "enx1"});
  FakeMessages ui;
  EXPECT_EQ(SetupUsbLinkAddressOf(net, ui, "usb1"), 1);
  // Only the named adapter, index 7, loses and regains its address; index 5 is untouched.
  EXPECT_EQ(net.deleted, (std::vector<std::pair<int, std::string>>{{7, "192.168.1.2"}}));
  EXPECT_EQ(net.added, (std::vector<std::pair<int, std::string>>{{7, "192.168.1.2"}}));

  EXPECT_EQ(SetupUsbLinkAddressOf(net, ui, "enx1"), 1);
  EXPECT_EQ(net.deleted.back(), (std::pair<int, std::string>{9, "192.168.1.5"}));
  EXPECT_TRUE(ui.shown.empty());

  const size_t attempts = net.attempts.size();
  EXPECT_EQ(SetupUsbLinkAddressOf(net, ui, "usb9"), 0);
  EXPECT_EQ(net.attempts.size(), attempts);
  // The not-found message carries the requested name.
  EXPECT_EQ(ui.Texts(), (std::vector<std::string>{"usb9 not found or not activated !"}));
}

}  // namespace
}  // namespace mivo::link
