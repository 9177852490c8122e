#pragma once

#include <string>

#include "operations/guarded_export.h"

namespace mivo::cli {

// How the report of a guarded export names what was exported: "FILE" or "revision N of
// MAC", for the refusal of open security.
struct ReportSubject {
  std::string operation;  // "export", "apply", "rollback"
  std::string what;       // shown in messages
  bool revision = false;  // an export of a revision (its security values are digests)
};

// The changes before they are made, on standard error (for a terminal): the rendering
// of `diff`, or nothing when there are none.
void PrintPlannedChanges(const operations::GuardedExportReport& report);

// The end of a guarded export for a terminal: the read-back differences on standard
// output (on standard error with `json`, whose document goes there), everything else (the
// refusal or outcome, the backup revision, the revision made, history warnings) on
// standard error.
void PrintGuardedReport(const operations::GuardedExportReport& report, const ReportSubject& subject,
                        bool json);

// The same as one JSON object ("format": 1) on standard output; see README.
void PrintGuardedJson(const operations::GuardedExportReport& report, const ReportSubject& subject);

// The warning that an export of the plan would be refused for open security, if it would.
void PrintOpenSecurityNote(const operations::GuardedExportReport& report,
                           const ReportSubject& subject);

}  // namespace mivo::cli
