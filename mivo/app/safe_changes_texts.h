/*
 * Holds the user-visible strings of the safe-changes windows as constexpr string_views in one
 * namespace. Strings with %s or %d are templates that the caller fills in order, for instance
 * through messages::Format. An & marks the next letter as the Alt mnemonic of a button, box or
 * radio.
 */
#pragma once

#include <string_view>

// The words of the windows that make changes to a phone safe: Compare with Phone, the
// export's backup, guard and read-back, Phone History and the Options dialog.
namespace mivo::app::texts {

inline constexpr std::string_view kChangesTitle = "Changes on the Phone";
inline constexpr std::string_view kNoChanges = "No changes";
inline constexpr std::string_view kChangesCount = "Export would make %s to the phone's settings.";
inline constexpr std::string_view kChangesPhone = "Phone MAC : %s";
inline constexpr std::string_view kLowersSecurityGroup = "Lowers security";
inline constexpr std::string_view kColumnSetting = "Setting";
inline constexpr std::string_view kColumnOnPhone = "On the Phone";
inline constexpr std::string_view kColumnAfterExport = "After Export";
inline constexpr std::string_view kSecurityValueHidden = "(security setting, value not shown)";
inline constexpr std::string_view kSecurityChanges = "changes";
// The & before E and C lets Alt+E and Alt+C press these buttons.
inline constexpr std::string_view kExportButton = "&Export";
inline constexpr std::string_view kCloseButton = "&Close";

// %s: "network profile 1", "network profiles 1 and 3", "the phone lock password",
// "network profile 2 and the phone lock password".
inline constexpr std::string_view kOpenSecurityQuestion =
    "This export would leave %s of the phone Open: the security settings of "
    "this window were never entered since the file was opened, so the defaults would be "
    "sent.\n\nExport anyway ?";
// Singular and plural forms for the %s of kOpenSecurityQuestion; the caller puts the profile
// number or numbers in their own %s.
inline constexpr std::string_view kNetworkProfile = "network profile %s";
inline constexpr std::string_view kNetworkProfiles = "network profiles %s";
inline constexpr std::string_view kPhoneLockPassword = "the phone lock password";
inline constexpr std::string_view kAnd = " and ";
// %d is the revision number, and %s follows after a blank line.
inline constexpr std::string_view kNotRestored =
    "These security settings of revision %d could not be restored: the history keeps only "
    "their digests, which match neither the defaults nor what the phone connected now "
    "holds. The window holds their defaults; enter them before exporting.\n\n%s";
// %s is the reason the backup failed; the text also points to the option that turns the backup
// off.
inline constexpr std::string_view kBackupFailed =
    "The phone's settings could not be kept as a backup:\n%s\n\nNothing was sent. The backup "
    "can be switched off in Edit > Safe Changes Options.";
inline constexpr std::string_view kHistoryWarning = "The history of the phone was not kept:\n%s";
// %s is a run of kAuditRowLost lines. It is shown in one warning box, or written to standard error
// when the program closes.
inline constexpr std::string_view kAuditNotKept = "The audit log did not keep:\n%s";
// Operation, result and problem of one lost row; the trailing newline lets rows be appended one
// after another.
inline constexpr std::string_view kAuditRowLost = "%s, %s: %s\n";
inline constexpr std::string_view kReadBackTitle = "Phone Read-Back Differences";
inline constexpr std::string_view kReadBackFailed =
    "The phone's settings could not be read back after the export: what the phone holds is "
    "not verified.";

inline constexpr std::string_view kOptionsTitle = "Safe Changes Options";
// Labels of the three option boxes, in the order of the fields of SafeChangesOptions.
inline constexpr std::string_view kOptionBackup =
    "&Keep a backup of the phone's settings before every export";
inline constexpr std::string_view kOptionReadBack =
    "&Read the settings back after every export and list the differences";
inline constexpr std::string_view kOptionAskSecurity =
    "&Ask before an export leaves a secured network profile Open";
inline constexpr std::string_view kOptionStoreGroup =
    "Where Phone History and the audit rows are kept";
inline constexpr std::string_view kOptionStoreFile = "This &PC's history file";
inline constexpr std::string_view kOptionStoreShared =
    "A &store the site's benches share (PostgreSQL connection string or URI):";
// Placeholder only, shown greyed in the empty location field and never used as a value.
inline constexpr std::string_view kOptionStoreExample =
    "postgresql://bench@db.example/mivo or service=mivo";
inline constexpr std::string_view kOptionStoreNote =
    "Passwords only in ~/.pgpass or a service file, never here. mivo --store or MIVO_STORE, "
    "when given, wins over this choice.";
inline constexpr std::string_view kOptionStoreMissing =
    "Enter the connection string or URI of the shared store.";
// %s is the reason SharedStoreProblem gave.
inline constexpr std::string_view kOptionStoreUnusable = "This store cannot be used: %s";

inline constexpr std::string_view kHistoryTitle = "Phone History";
inline constexpr std::string_view kHistoryPhones = "Phones :";
inline constexpr std::string_view kHistoryRevisions = "Revisions :";
inline constexpr std::string_view kHistoryDetails = "Settings :";
// The two %d are the numbers of the revisions compared.
inline constexpr std::string_view kHistoryDifferences = "Differences from revision %d to %d :";
inline constexpr std::string_view kHistoryOpen = "&Open as Document";
inline constexpr std::string_view kHistoryRefresh = "Re&fresh";
// A revision opened as a document, in the documents folder: phone (its MAC with '-'), number.
inline constexpr std::string_view kRevisionDocumentName = "Phone %s revision %d";
// %s is the reason the history store cannot be used.
inline constexpr std::string_view kHistoryUnusable = "The history cannot be used: %s";
inline constexpr std::string_view kHistoryEmpty = "No phone is in the history yet.";
inline constexpr std::string_view kHistoryHint =
    "Select one revision to see its settings, two to see their differences.";
// Column headings of the revision list, one per column, six in all; times are shown in UTC.
inline constexpr std::string_view kRevisionHeadings[] = {"No.",  "Time (UTC)", "Operation",
                                                         "User", "Result",     "Firmware"};

}  // namespace mivo::app::texts
