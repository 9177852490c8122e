/*
 * Gives the phone's USB adapter an address 192.168.1.n/24. The adapter is chosen either by its
 * description prefix or by its interface name. Both paths first delete the adapter's 192.168.1.x
 * addresses through the NetConfigPort. AddFirstFreeAddress then tries n from 2 upwards, and shows
 * a message box when no address can be added.
 */
#include "link/usb_link_address.h"

#include <algorithm>
#include <cstdio>

#include "link/link_texts.h"

namespace mivo::link {
namespace {

constexpr std::size_t kMaxInterfaces = 20;
constexpr std::size_t kMaxAddressEntries = 200;
constexpr char kAddressPrefix[] = "192.168.1.";
constexpr char kMask[] = "255.255.255.0";

bool IsUsbLink(const AdapterInfo& adapter) { return IsUsbLinkAdapter(adapter.description); }

// The first address from 192.168.1.2 that the adapter takes; 0 after the message when
// none does.
int AddFirstFreeAddress(NetConfigPort& net, MessagePort& ui, int index, bool known) {
  // When known is false the loop never runs and control falls straight to the failure message.
  // Otherwise, if .2 and .3 are refused, .4 is taken.
  for (int n = 2; known && n <= 255; ++n) {
    if (net.AddAddress(index, kAddressPrefix + std::to_string(n), kMask)) return 1;
  }
  char message[160];
  // The format receives the network prefix twice.
  std::snprintf(message, sizeof message, texts::kAddAddressFailed, "192.168.1", "192.168.1");
  ui.MessageBox(message, "", MessageIcon::kNone);
  return 0;
}

void DeleteLinkAddresses(NetConfigPort& net, const AdapterInfo& adapter) {
  for (const AdapterAddress& address : adapter.addresses) {
    // Only addresses beginning with "192.168.1." are deleted. A failed DeleteAddress is ignored.
    if (address.address.starts_with(kAddressPrefix)) net.DeleteAddress(adapter.index, address);
  }
}

}  // namespace

bool IsUsbLinkAdapter(const std::string& description) {
  return description.starts_with(texts::kAdapterPrefix);
}

int SetupUsbLinkAddress(NetConfigPort& net, MessagePort& ui) {
  std::vector<int> indexes = net.InterfaceIndexes();
  // Only the first 20 indexes count when deciding below whether the adapter is known.
  if (indexes.size() > kMaxInterfaces) indexes.resize(kMaxInterfaces);
  // An empty local address table returns success before anything is deleted or added.
  if (std::min(net.LocalAddressCount(), kMaxAddressEntries) == 0) return 1;

  const std::vector<AdapterInfo> adapters = net.Adapters();
  // Every matching adapter loses its link addresses, but only the first match receives a new one.
  for (const AdapterInfo& adapter : adapters) {
    if (IsUsbLink(adapter)) DeleteLinkAddresses(net, adapter);
  }

  const auto usb = std::find_if(adapters.begin(), adapters.end(), IsUsbLink);
  if (usb == adapters.end()) {
    char message[128];
    std::snprintf(message, sizeof message, texts::kAdapterNotFound, texts::kAdapterPrefix);
    ui.MessageBox(message, "", MessageIcon::kNone);
    return 0;
  }
  // An adapter missing from the truncated index list ends in the add-failure message, without
  // trying any address.
  const bool known = std::find(indexes.begin(), indexes.end(), usb->index) != indexes.end();
  return AddFirstFreeAddress(net, ui, usb->index, known);
}

int SetupUsbLinkAddressOf(NetConfigPort& net, MessagePort& ui, const std::string& interfaceName) {
  const std::vector<AdapterInfo> adapters = net.Adapters();
  const auto adapter = std::find_if(adapters.begin(), adapters.end(), [&](const AdapterInfo& a) {
    // An empty name never matches, so it ends in the not-found message.
    return !interfaceName.empty() && a.name == interfaceName;
  });
  if (adapter == adapters.end()) {
    char message[128];
    std::snprintf(message, sizeof message, texts::kAdapterNotFound, interfaceName.c_str());
    ui.MessageBox(message, "", MessageIcon::kNone);
    return 0;
  }
  DeleteLinkAddresses(net, *adapter);
  // Passes known as true, because matching the name is enough to qualify the adapter.
  return AddFirstFreeAddress(net, ui, adapter->index, true);
}

}  // namespace mivo::link
