#pragma once

namespace mivo::cli {

// Exit statuses of mivo-cli; README.md lists them for users.
enum ExitCode : int {
  kExitOk = 0,
  kExitBadLines = 1,        // check found bad lines; normalize --strict met a bad line
  kExitUsage = 2,           // unknown command or option, missing argument
  kExitFile = 3,            // a file could not be read or an output could not be written; a file
                            // the operation refused (path too long, firmware image not accepted)
  kExitNotConnected = 4,    // not connected (adapter missing, refused, no answer), link lost;
                            // tftp-serve: the port cannot be bound
  kExitLoginRefused = 5,    // unknown user name or invalid password
  kExitBootCode = 6,        // the phone runs only its boot code
  kExitPhoneError = 7,      // the phone reported a failure (its error code and text shown)
  kExitNotAnswered = 8,     // a question was answered No for want of --yes
  kExitHistory = 9,         // the history database cannot be used (cannot be made, read or
                            // written, damaged, or of a newer schema)
  kExitReadBack = 10,       // exported, but the phone does not hold what was sent (a value
                            // differs, or it rejected a good setting)
  kExitDrift = 11,          // apply/rollback: not the phone, settings, file or changes the
                            // plan was made for; nothing sent
  kExitOpenSecurity = 12,   // the export would send the defaults of security settings
                            // nobody gave (a profile Open, a key or the lock password
                            // emptied); nothing sent
  kExitBenchFailures = 13,  // bench: phones failed (the report says which, at which step)
  kExitNotRecorded = 14,    // export/apply/rollback: the phone was changed, but the history
                            // did not keep the revision or the audit row of it
};

// The status of a command that SIGINT or SIGTERM ended, as shells report a process the
// signal killed: 128 + the signal's number (130, 143).
inline int ExitOfSignal(int signal) { return 128 + signal; }

}  // namespace mivo::cli
