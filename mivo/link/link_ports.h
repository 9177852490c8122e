#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "ports/message_port.h"
#include "ports/timer_port.h"
#include "ports/window_port.h"

// Ports through which the link cores reach the network and the TFTP server; the user,
// the windows and timers are reached through the shared ports of mivo/ports. The Qt
// program and mivo-cli implement them; tests implement them with scripted fakes. Every
// call runs on the one GUI thread. A call documented as modal may run a nested event
// loop, so socket events and timer ticks can re-enter the cores before it returns.

namespace mivo::link {

// The port types every core of mivo shares, under the names the link cores have used.
using mivo::HintArgument;
using mivo::MessageIcon;
using mivo::MessagePort;
using mivo::PausePort;
using mivo::TimerPort;
using mivo::UpdateHint;
using mivo::WindowPort;

// The TFTP server as the command channel starts and stops it: started when the phone's
// mode is known, stopped when the connection ends. Stopping from inside one of the
// server's own calls (a report box open) takes effect at once for the network but
// destroys the server only after that call has returned.
class TftpControlPort {
 public:
  virtual ~TftpControlPort() = default;
  // Starts the server (stopping a running one); false when it could not be created (the
  // failure already reported).
  virtual bool StartTftpServer() = 0;
  virtual void StopTftpServer() = 0;
};

struct ReceiveResult {
  std::size_t bytes = 0;
  int error = 0;  // socket error number; 0 on success
};

// The TCP connection of the command channel. Events (connect done, readable, closed,
// error) are delivered by the binding to CAsyncClientWnd::OnSocketEvent.
class StreamTransport {
 public:
  virtual ~StreamTransport() = default;
  // Creates the socket with event notification; 0 or a socket error number.
  virtual int Open() = 0;
  // Starts connecting: 0 when connected at once, kWouldBlock when pending, else an error.
  virtual int Connect(std::string_view address, std::uint16_t port) = 0;
  // Hands the bytes to the socket in one call; 0 or a socket error number.
  virtual int Send(std::span<const char> bytes) = 0;
  // Reads what is available, at most out.size() bytes. bytes 0 with error 0 means the peer
  // closed; error kWouldBlock means nothing is waiting.
  virtual ReceiveResult Receive(std::span<char> out) = 0;
  // Shuts sending down, discards what still arrives until the peer closes (bounded in
  // time), closes the socket. No event is delivered after this call.
  virtual void Close() = 0;
};

// The UDP socket of the TFTP server. Datagrams are delivered by the binding to
// CTftpServerWnd::OnDatagram.
class DatagramTransport {
 public:
  virtual ~DatagramTransport() = default;
  // Sends one datagram from the server's port; 0 or a socket error number.
  virtual int SendTo(std::span<const std::uint8_t> datagram, std::string_view address,
                     std::uint16_t port) = 0;
  // Reads and throws away every datagram already waiting.
  virtual void DiscardPending() = 0;
};

}  // namespace mivo::link
