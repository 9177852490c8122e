#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mivo::fleet {

// A port of the bench named on the command line: `--port LABEL=IFNAME`, or `--port
// IFNAME` (then labelled as PortLabel says).
struct PortSpec {
  std::string label;  // empty when not given
  std::string interfaceName;

  bool operator==(const PortSpec&) const = default;
};

// Parses one --port value; nullopt with `error` set for an empty label or interface, an
// interface name no interface can have (more than 15 bytes, a blank, '/', ':' or a
// control character, "." or ".."), or a label holding a control character.
std::optional<PortSpec> ParsePortSpec(std::string_view text, std::string& error);

// Why a set of --port values cannot go together (an interface or a label named twice);
// nullopt when they can.
std::optional<std::string> PortSpecsProblem(const std::vector<PortSpec>& specs);

// The USB path ("1-1.2") of the device behind an interface, from the target of its sysfs
// link /sys/class/net/IF/device, which names the device's USB interface
// ("../../../1-1.2:1.0"); empty when the target is no USB interface (a PCI device, or no
// device at all as for veth and TAP interfaces).
std::string UsbPathFromDeviceLink(std::string_view target);

// A port's label: the one given, else the USB path of the adapter's device when the
// system shows one (`deviceLinkTarget` as UsbPathFromDeviceLink reads it), else the
// interface's name.
std::string PortLabel(const std::string& given, std::string_view deviceLinkTarget,
                      const std::string& interfaceName);

}  // namespace mivo::fleet
