/*
 * Parses and checks the --port values and chooses each port's label. ParsePortSpec splits one
 * value into a label and an interface name and rejects names that no interface can have.
 * PortSpecsProblem then checks the whole set for an interface or a label named twice. PortLabel
 * takes the given label, else the USB path that UsbPathFromDeviceLink reads from the sysfs link
 * target, else the interface name.
 */
#include "fleet/bench_ports.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace mivo::fleet {
namespace {

constexpr size_t kMaxInterfaceName = 15;  // IFNAMSIZ less its terminating zero

// Bytes below 0x20 and DEL count as control; bytes from 0x80 up pass, being read as unsigned char.
bool HasControl(std::string_view text) {
  return std::any_of(text.begin(), text.end(),
                     [](unsigned char c) { return c < 0x20 || c == 0x7F; });
}

// An empty text fails, so an empty component such as the one in "1-1..2" is rejected.
bool AllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(),
                                      [](unsigned char c) { return std::isdigit(c) != 0; });
}

}  // namespace

std::optional<PortSpec> ParsePortSpec(std::string_view text, std::string& error) {
  PortSpec spec;
  // The last '=' splits, so a label may itself hold '=': "a=b=eth0" gives the label "a=b" and the
  // interface "eth0".
  const size_t equals = text.rfind('=');
  if (equals != std::string_view::npos) {
    spec.label = std::string(text.substr(0, equals));
    text.remove_prefix(equals + 1);
    if (spec.label.empty()) {
      error = "--port LABEL=IFNAME: the label is empty";
      return std::nullopt;
    }
    if (HasControl(spec.label)) {
      error = "--port LABEL=IFNAME: the label holds a control character";
      return std::nullopt;
    }
  }
  spec.interfaceName = std::string(text);
  if (spec.interfaceName.empty()) {
    error = "--port LABEL=IFNAME: the interface name is empty";
    return std::nullopt;
  }
  if (spec.interfaceName.size() > kMaxInterfaceName || spec.interfaceName == "." ||
      spec.interfaceName == ".." || HasControl(spec.interfaceName) ||
      spec.interfaceName.find_first_of(" /:") != std::string::npos) {
    // The control check is made again only to choose the message, so a name holding control bytes
    // is never echoed into it.
    error = HasControl(spec.interfaceName)
                ? std::string("--port: an interface name holds no control character")
                : "--port: no interface can be named \"" + spec.interfaceName + "\"";
    return std::nullopt;
  }
  return spec;
}

std::optional<std::string> PortSpecsProblem(const std::vector<PortSpec>& specs) {
  std::set<std::string> interfaces;
  std::set<std::string> labels;
  for (const PortSpec& spec : specs) {
    if (!interfaces.insert(spec.interfaceName).second) {
      return "--port: interface " + spec.interfaceName + " is named twice";
    }
    // A port without a label is counted under its interface name, so "--port eth1" and "--port
    // eth1=eth0" clash.
    const std::string label = spec.label.empty() ? spec.interfaceName : spec.label;
    if (!labels.insert(label).second) return "--port: label " + label + " is given twice";
  }
  return std::nullopt;
}

std::string UsbPathFromDeviceLink(std::string_view target) {
  const size_t slash = target.find_last_of('/');
  // Only the last path component is read, so any number of "../" prefixes is ignored.
  const std::string_view name = slash == std::string_view::npos ? target : target.substr(slash + 1);
  // BUS-PORT[.PORT...]:CONFIG.INTERFACE
  const size_t colon = name.find(':');
  const size_t dash = name.find('-');
  // The bus's dash must come before the colon; a PCI name such as "0000:00:1f.6" has no dash and
  // yields an empty path.
  if (colon == std::string_view::npos || dash == std::string_view::npos || dash > colon) return {};
  const std::string_view path = name.substr(0, colon);
  const std::string_view interface = name.substr(colon + 1);
  const size_t dot = interface.find('.');
  // Both the configuration and the interface number after the colon must be digits, and so must
  // the bus before the dash.
  if (dot == std::string_view::npos || !AllDigits(interface.substr(0, dot)) ||
      !AllDigits(interface.substr(dot + 1)) || !AllDigits(path.substr(0, dash))) {
    return {};
  }
  std::string_view ports = path.substr(dash + 1);
  // Each dot-separated port must be digits: in "1-1.2" the ports "1" and "2" are checked in turn,
  // and the loop ends on the component with no dot after it.
  for (size_t next = ports.find('.');; next = ports.find('.')) {
    if (!AllDigits(ports.substr(0, next))) return {};
    if (next == std::string_view::npos) break;
    ports.remove_prefix(next + 1);
  }
  // Only the part before the colon is returned: "../../../1-1.2:1.0" gives "1-1.2".
  return std::string(path);
}

std::string PortLabel(const std::string& given, std::string_view deviceLinkTarget,
                      const std::string& interfaceName) {
  if (!given.empty()) return given;
  std::string usbPath = UsbPathFromDeviceLink(deviceLinkTarget);
  return usbPath.empty() ? interfaceName : usbPath;
}

}  // namespace mivo::fleet
