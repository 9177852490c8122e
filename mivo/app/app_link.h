#pragma once

#include <string>

#include "link/phone_link_status.h"

namespace mivo {
class PhoneSettings;
class SettingsBuffer;
}  // namespace mivo
namespace mivo::link {
class DiskFilePort;
class LinkSession;
}  // namespace mivo::link

namespace mivo::app {

class AutomaticImport;
class LinkListeners;

// The phone link as the program's windows reach it: the session, its state and busy rule,
// the Login command, the settings buffer and the application-wide settings the transfers
// fill, the automatic import after a login and the one list of the link's listeners. GUI
// thread only.
class AppLink {
 public:
  virtual ~AppLink() = default;

  // The phone link, created by the start-up sequence; nullptr before.
  virtual link::LinkSession* Session() const = 0;
  // The files the TFTP server may send; nullptr before the link session exists.
  virtual link::DiskFilePort* Files() const = 0;
  // Offline until the session exists.
  virtual link::PhoneLinkState LinkState() const = 0;
  virtual std::string ModelName() const = 0;
  // The Login command: reaches the phone when off-line, else asks its mode. May open
  // dialogs.
  virtual void RunLoginCommand() = 0;
  // The busy rule for a command (0: none in particular); 0 after its refusal.
  virtual int CheckPhoneReady(int commandId) = 0;
  virtual SettingsBuffer& Buffer() = 0;
  // The application-wide set holding the settings last imported from the phone.
  virtual PhoneSettings& AppSettings() = 0;
  // The automatic import that follows every login.
  virtual AutomaticImport& AutoImport() = 0;
  // Everything that hears the link (its replies, transfer kinds and states) is on this
  // list; a window is on it while it is attached to the document.
  virtual LinkListeners& Listeners() = 0;
};

}  // namespace mivo::app
