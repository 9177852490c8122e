#pragma once

#include <QHostAddress>
#include <string>

namespace mivo::link {

// The local address this machine uses to reach the IPv4 address `peer` (the routing
// decision of a connected UDP socket; nothing is sent), through the network interface
// `interfaceName` when it is not empty. A null address when there is no route or `peer`
// is no IPv4 address.
QHostAddress LocalAddressTowards(const std::string& peer, const std::string& interfaceName = {});

}  // namespace mivo::link
