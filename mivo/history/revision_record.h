#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "changes/settings_digest.h"
#include "history/history_store.h"
#include "settings/phone_settings.h"

namespace mivo::history {

// A revision of `settings` as a store keeps it: the text Save writes (all groups
// committed first, on a copy) and the keyed digests of the security settings. The
// caller fills stamp, operation, result, firmware and bench run.
NewRevision MakeRevision(std::string mac, const PhoneSettings& settings, changes::DigestKey key);

// Why a store must refuse `revision`, or nullopt: a MAC that NormalizeMac would change,
// an operation that makes no revision, a settings text holding a security setting's
// line, or digests not naming exactly the security settings of the table.
std::optional<std::string> RevisionProblem(const NewRevision& revision);

// Why a store must refuse `entry`, or nullopt (see HistoryStore::AddAudit).
std::optional<std::string> AuditProblem(const AuditEntry& entry);

// The digests in a fixed layout: 32 bytes per security setting of the table, in table
// order. Decode gives nullopt for bytes of another length.
std::string EncodeSecurityDigests(const changes::SecurityDigests& digests);
std::optional<changes::SecurityDigests> DecodeSecurityDigests(std::string_view bytes);

// The query of one revision (parameters :mac and :number) in both stores: the store's
// `revisionColumns` of revisions as `r`, then its three contents (settings, the base of
// the settings when they are kept as a delta, security), each as PREFIX_sha256,
// PREFIX_size, PREFIX_format and PREFIX_data.
std::string RevisionQuery(std::string_view revisionColumns);

}  // namespace mivo::history
