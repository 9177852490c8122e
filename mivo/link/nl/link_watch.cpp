/*
 * Watches network interfaces through libnl route sockets. One socket is non-blocking and
 * subscribed to link notifications: a caller polls its Descriptor and then drains it with Read. A
 * second socket serves the full dumps taken by Snapshot. Both turn each link into an
 * InterfaceState through StateOf. If any setup step fails, both sockets stay null; Descriptor then
 * returns -1 and Snapshot and Read return empty lists. InterfaceDeviceLink reads an interface's
 * sysfs device symlink on its own.
 */
#include "link/nl/link_watch.h"

#include <linux/rtnetlink.h>
#include <net/if.h>
#include <netlink/cache.h>
#include <netlink/errno.h>
#include <netlink/msg.h>
#include <netlink/netlink.h>
#include <netlink/object.h>
#include <netlink/route/link.h>
#include <unistd.h>

#include <array>
#include <cstring>

namespace mivo::link {
namespace {

// A null name or alias becomes an empty string; up comes from the IFF_UP flag and carrier from any
// non-zero carrier value.
InterfaceState StateOf(rtnl_link* link) {
  InterfaceState state;
  state.index = rtnl_link_get_ifindex(link);
  const char* name = rtnl_link_get_name(link);
  state.name = name != nullptr ? name : "";
  const char* alias = rtnl_link_get_ifalias(link);
  state.alias = alias != nullptr ? alias : "";
  state.up = (rtnl_link_get_flags(link) & IFF_UP) != 0;
  state.carrier = rtnl_link_get_carrier(link) != 0;
  return state;
}

// What one notification carries, filled by the parser's callback.
struct Parsed {
  std::vector<LinkWatch::Change>* changes = nullptr;
  bool removed = false;
};

// Skips objects that are not links; the removed flag is set from the message type in OnMessage.
void TakeObject(nl_object* object, void* arg) {
  if (std::strcmp(nl_object_get_type(object), "route/link") != 0) return;
  auto* parsed = static_cast<Parsed*>(arg);
  parsed->changes->push_back({StateOf(reinterpret_cast<rtnl_link*>(object)), parsed->removed});
}

// Returns NL_OK for every message, including skipped types, so receiving goes on with the next
// one.
int OnMessage(nl_msg* message, void* arg) {
  const nlmsghdr* header = nlmsg_hdr(message);
  if (header->nlmsg_type != RTM_NEWLINK && header->nlmsg_type != RTM_DELLINK) return NL_OK;
  Parsed parsed{static_cast<std::vector<LinkWatch::Change>*>(arg),
                header->nlmsg_type == RTM_DELLINK};
  nl_msg_parse(message, TakeObject, &parsed);
  return NL_OK;
}

}  // namespace

void LinkWatch::SocketDeleter::operator()(nl_sock* socket) const { nl_socket_free(socket); }

LinkWatch::LinkWatch() {
  std::unique_ptr<nl_sock, SocketDeleter> events(nl_socket_alloc());
  std::unique_ptr<nl_sock, SocketDeleter> dump(nl_socket_alloc());
  // The members are set only after every step has succeeded; on an earlier return the local
  // unique_ptrs free whatever was allocated.
  if (!events || !dump) return;
  // Notifications carry no sequence number of ours.
  nl_socket_disable_seq_check(events.get());
  if (nl_connect(events.get(), NETLINK_ROUTE) != 0 ||
      nl_socket_add_membership(events.get(), RTNLGRP_LINK) != 0 ||
      nl_socket_set_nonblocking(events.get()) != 0 || nl_connect(dump.get(), NETLINK_ROUTE) != 0) {
    return;
  }
  m_events = std::move(events);
  m_dump = std::move(dump);
}

LinkWatch::~LinkWatch() = default;

int LinkWatch::Descriptor() const { return m_events ? nl_socket_get_fd(m_events.get()) : -1; }

std::vector<InterfaceState> LinkWatch::Snapshot() {
  std::vector<InterfaceState> interfaces;
  nl_cache* cache = nullptr;
  // A failed dump returns an empty list, which looks the same as a system with no interfaces.
  if (!m_dump || rtnl_link_alloc_cache(m_dump.get(), AF_UNSPEC, &cache) < 0) return interfaces;
  for (nl_object* object = nl_cache_get_first(cache); object != nullptr;
       object = nl_cache_get_next(object)) {
    interfaces.push_back(StateOf(reinterpret_cast<rtnl_link*>(object)));
  }
  // Freeing the cache is fine here because StateOf copied every string out of it.
  nl_cache_free(cache);
  return interfaces;
}

std::vector<LinkWatch::Change> LinkWatch::Read(bool& lost) {
  lost = false;
  std::vector<Change> changes;
  if (!m_events) return changes;
  // The callback is pointed at the local vector for this call only.
  nl_socket_modify_cb(m_events.get(), NL_CB_VALID, NL_CB_CUSTOM, OnMessage, &changes);
  // Each call reads what one receive brings; the socket is non-blocking, so the loop ends
  // once nothing waits.
  for (;;) {
    const int result = nl_recvmsgs_default(m_events.get());
    if (result >= 0) continue;
    // ENOBUFS (notifications dropped) arrives as NLE_NOMEM; any other error leaves the
    // caller to look again too.
    if (result != -NLE_AGAIN) lost = true;
    break;
  }
  // Clears the callback argument so that the socket keeps no pointer to the local vector after
  // Read returns.
  nl_socket_modify_cb(m_events.get(), NL_CB_VALID, NL_CB_CUSTOM, OnMessage, nullptr);
  return changes;
}

std::string InterfaceDeviceLink(const std::string& name) {
  // Rejects names that would leave /sys/class/net, such as ones with a slash, "." or "..".
  if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") return {};
  const std::string link = "/sys/class/net/" + name + "/device";
  std::array<char, 4096> target{};
  // readlink writes no terminator, so the returned length bounds the string; a target longer than
  // 4095 bytes is cut short.
  const ssize_t length = ::readlink(link.c_str(), target.data(), target.size() - 1);
  if (length <= 0) return {};
  return std::string(target.data(), static_cast<size_t>(length));
}

}  // namespace mivo::link
