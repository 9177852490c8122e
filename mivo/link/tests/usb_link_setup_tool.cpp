// Runs the USB link address setup once against the network namespace it is started in:
// of the aliased adapter, or with an interface name given, of that interface alone. Used
// by the namespace tests only (through ip netns exec). Exit 0 on success, else 1.

#include <iostream>

#include "link/console_link_ui.h"
#include "link/nl/netlink_config.h"
#include "link/usb_link_address.h"

int main(int argc, char** argv) {
  mivo::link::NetlinkConfig net;
  if (!net.IsOpen()) {
    std::cerr << "no netlink socket" << std::endl;
    return 1;
  }
  mivo::link::ConsoleLinkUi ui(std::cout);
  const int done = argc > 1 ? mivo::link::SetupUsbLinkAddressOf(net, ui, argv[1])
                            : mivo::link::SetupUsbLinkAddress(net, ui);
  return done == 1 ? 0 : 1;
}
