#pragma once

#include <string>

namespace mivo::testsupport {

// A network namespace of the test's own, named PREFIX-PID-N, with its loopback up;
// deleted with everything in it (its interfaces, and the far ends of veth pairs) when the
// object goes, also when the test fails. Every `ip` command of a test names one of
// these: nothing is ever added to the machine's own namespace. Needs root.
class NetworkNamespace {
 public:
  explicit NetworkNamespace(const std::string& prefix);
  ~NetworkNamespace();
  NetworkNamespace(const NetworkNamespace&) = delete;
  NetworkNamespace& operator=(const NetworkNamespace&) = delete;

  bool ok() const { return m_ok; }
  const std::string& name() const { return m_name; }
  // `ip -n NAME ARGUMENTS`, its output discarded; its exit status.
  int Ip(const std::string& arguments) const;
  // A shell command line run inside the namespace (ip netns exec); its exit status.
  int Exec(const std::string& command) const;
  // The same, its standard output.
  std::string Output(const std::string& command) const;

 private:
  std::string m_name;
  bool m_ok = false;
};

// Deletes the namespaces named PREFIX-PID-N whose test process PID is gone, and ends the
// programs still running inside them: what a test killed before its clean-up left
// behind. Namespaces of running processes and of other prefixes are left alone.
void RemoveStaleNamespaces(const std::string& prefix);

// Runs the calling thread in the namespace until the object goes (setns); sockets made
// meanwhile stay in it. Other threads are not touched.
class InNamespace {
 public:
  explicit InNamespace(const std::string& name);
  ~InNamespace();
  InNamespace(const InNamespace&) = delete;
  InNamespace& operator=(const InNamespace&) = delete;
  bool ok() const { return m_ok; }

 private:
  int m_home = -1;
  bool m_ok = false;
};

// True when the test can make namespaces: root, and iproute2's ip on PATH.
bool CanMakeNamespaces();

}  // namespace mivo::testsupport
