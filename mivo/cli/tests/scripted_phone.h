#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

namespace mivo::cli::testing {

// A phone on loopback that sends what a test gives it, for texts phonesim never sends (it
// checks its settings): on "REQ import" it announces the text, writes it to the utility's
// TFTP port as PhoneCNF.txt (or writes nothing when `writes` is false) and confirms with
// status 0. It answers mode, login, settimeout, probe, getmac, getfirmwareinfo and logout
// as the phone does, one connection after the other, until destroyed.
class ScriptedPhone {
 public:
  ScriptedPhone(std::string importText, std::uint16_t tftpPort, bool writes = true);
  ~ScriptedPhone();
  ScriptedPhone(const ScriptedPhone&) = delete;
  ScriptedPhone& operator=(const ScriptedPhone&) = delete;

  // The command channel's TCP port; 0 when it could not listen.
  std::uint16_t port() const { return m_port; }

 private:
  void Serve();
  void Converse(int connection);
  void WriteSettings();

  std::string m_text;
  std::uint16_t m_tftpPort;
  bool m_writes;
  int m_listener = -1;
  std::uint16_t m_port = 0;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

}  // namespace mivo::cli::testing
