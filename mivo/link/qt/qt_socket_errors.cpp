/*
 * Maps Qt's socket error kinds to the Windows Sockets numbers that the rest of the link code
 * reports, so Qt failures show the same numbers as the POSIX socket's.
 */
#include "link/qt/qt_socket_errors.h"

#include "link/error_texts.h"

namespace mivo::link {

// The stream transport passes every Qt error through here, from its bind, write and read paths and
// from the errorOccurred signal.
int ToSocketErrorNumber(QAbstractSocket::SocketError error) {
  switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
      return wsa::kConnectionRefused;
    case QAbstractSocket::RemoteHostClosedError:
      // The transport's errorOccurred handler skips this kind, since disconnected() already
      // reports that close, so this number only comes from a failed read, write or bind.
      return wsa::kConnectionReset;
    case QAbstractSocket::HostNotFoundError:
      return wsa::kHostNotFound;
    case QAbstractSocket::SocketAccessError:
      return wsa::kAccess;
    case QAbstractSocket::SocketResourceError:
      return wsa::kTooManySockets;
    case QAbstractSocket::SocketTimeoutError:
      return wsa::kTimedOut;
    case QAbstractSocket::DatagramTooLargeError:
      return wsa::kMessageSize;
    case QAbstractSocket::NetworkError:
      // No route or no answer on the way: the phone cannot be reached.
      return wsa::kHostUnreachable;
    case QAbstractSocket::AddressInUseError:
      return wsa::kAddressInUse;
    case QAbstractSocket::SocketAddressNotAvailableError:
      return wsa::kAddressNotAvailable;
    case QAbstractSocket::UnsupportedSocketOperationError:
      return 10045;
    case QAbstractSocket::TemporaryError:
      // The same number Receive returns when a connected socket has no bytes waiting.
      return wsa::kWouldBlock;
    // Every kind not listed, the unknown error included, falls back to kInvalid.
    default:
      return wsa::kInvalid;
  }
}

}  // namespace mivo::link
