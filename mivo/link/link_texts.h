/*
 * Holds the user-visible texts of the phone link as constexpr char arrays, grouped by the part of
 * the link that shows them. Several are printf-style formats whose conversions the callers must
 * match in number and type.
 */
#pragma once

// Every text the phone link shows to the user, in one place.

namespace mivo::link::texts {

// The caption RunLoginCommand passes with its connection-failed box.
inline constexpr char kWarningCaption[] = "Warning";

// Command channel.
inline constexpr char kWrongSocketVersion[] = "Wrong Windows Socket Version 1.1";
// Ends in a colon and has no conversion, so it is shown exactly as written.
inline constexpr char kSocketStartFailed[] = "Windows Socket implementation failed:";
inline constexpr char kSocketCreateFailed[] = "Windows Socket create failed:";
inline constexpr char kAsyncSelectFailed[] =
    "Request Windows message-based notification of network events for a socket failed:";
inline constexpr char kAsyncConnectFailed[] = "Asynchronous Windows Socket connection failed:";
inline constexpr char kAsyncFailure[] = "Asynchronous Windows Socket failure notification:";
inline constexpr char kConnectionAborted[] = "Connection was aborted.";
inline constexpr char kConnectionRefused[] = "Connection was refused.";
// A format: it needs one int argument.
inline constexpr char kUnknownEvent[] = "Unknown event recieved: %d.";
inline constexpr char kClosedWhileReceiving[] =
    "Connection closed unexpectedly during receiving data.";
inline constexpr char kReceiveError[] = "Windows Socket receives data error:";
inline constexpr char kSendWouldBlock[] =
    "Send data to Phone via Windows Socket would block, try again later.";
inline constexpr char kPhoneChanged[] = "Phone has changed, please log in to the new phone !";
inline constexpr char kPhoneConnectionFailed[] = "Phone connection failed!";
inline constexpr char kConnectingCaption[] = "Phone Connection";
inline constexpr char kConnectingText[] = "Connecting to Velto 5837....";
// The trailing space keeps whatever follows apart from the colon.
inline constexpr char kConnectingStatus[] = "Status : ";

// What the utility waits for, in the status bar.
inline constexpr char kWaitingForMode[] = "Waiting for the phone's mode answer...";
inline constexpr char kWaitingForImage[] = "Boot code mode: waiting for a firmware image...";
// A format whose %d takes the remaining seconds as an int.
inline constexpr char kProbeUnanswered[] = "No response from phone! Closing in %d s...";

// Link state.
inline constexpr char kPleaseLoginFirst[] = "Please login first !";
inline constexpr char kConnectionBusy[] =
    "Phone Status : Connection is busy please try again later...";
// The same model name also appears inside kConnectingText and the adapter texts; changing it here
// leaves those texts unchanged.
inline constexpr char kModelName[] = "Velto 5837";

// TFTP server.
inline constexpr char kTftpCreateFailed[] = "Create TFTP server error";
// A format taking one string; the text ends in a line break of its own.
inline constexpr char kTftpServerFormat[] = "TFTP Server : %s\n";
// A format taking the port number as an int.
inline constexpr char kTftpPortPrefix[] = "(TFTP server port number: %d)";
inline constexpr char kTftpConnectionClosed[] = "Connection has been closed !";
inline constexpr char kTftpServer[] = "TFTP Server";
inline constexpr char kTftpUnknownOpcode[] = "Unknown Operation Code !";
// A format: %s takes the file name, which appears inside quotes.
inline constexpr char kTftpOpenReadFailed[] = "Open read file \"%s\" for uploading to phone fail !";
// Takes the requested file name as its only string argument.
inline constexpr char kTftpNotOffered[] =
    "Read request for \"%s\" refused: the file was not offered to the phone !";
inline constexpr char kTftpReceivedZeroByte[] =
    "The settings received from phone contain a zero byte and cannot be read as text !";
inline constexpr char kTftpSettingsInUse[] =
    "The settings received from phone were refused: the settings buffer is in use !";
inline constexpr char kTftpFileReadFailed[] = "File operation fail during sending data !";
inline constexpr char kTftpWrongAck[] = "Wrong acknowledgement number from phone !";
inline constexpr char kTftpFirmwareUpdating[] =
    "Firmware image is updating, please wait about one minute....";
inline constexpr char kTftpReceiveFailed[] = "Receive data form phone failed !";
inline constexpr char kTftpImportTooLarge[] = "The import file size exceeds internal buffer size !";
inline constexpr char kTftpSendDataFailed[] = "Send data to phone fail !";
inline constexpr char kTftpSendAckFailed[] = "Send acknowledgement to phone fail !";
inline constexpr char kTftpSendErrorFailed[] = "Send error code to phone fail !";

// USB link address.
inline constexpr char kAdapterPrefix[] = "Velto 5837 USB";
// Takes one string, which is placed before the rest of the sentence.
inline constexpr char kAdapterNotFound[] = "%s not found or not activated !";
// Needs two string arguments, placed before ".2" and ".255" in turn.
inline constexpr char kAddAddressFailed[] =
    "Error add the IP address from %s.2 to %s.255 on Velto 5837 USB !";

}  // namespace mivo::link::texts
