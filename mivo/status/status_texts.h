/*
 * Fixed error texts the status API puts in the "error" member of its answers. Most of them name
 * the paths, header or form the caller should use instead.
 */
#pragma once

namespace mivo::status::texts {

// Errors of the status API, as its "error" member says them.
inline constexpr char kNotFound[] =
    "no such document; see /api/v1/bench, /api/v1/ports, "
    "/api/v1/runs and /api/v1/phones";
// The site-wide counterpart of kNotFound, which lists /api/v1/benches in place of /api/v1/bench.
inline constexpr char kSiteNotFound[] =
    "no such document; see /api/v1/benches, /api/v1/ports, /api/v1/runs and /api/v1/phones";
inline constexpr char kNoSuchRun[] =
    "no such report: ask for /api/v1/runs/ID/report.csv or report.json of a run of /api/v1/runs";
inline constexpr char kNoSuchRevision[] =
    "no such pair of revisions: ask for /api/v1/phones/MAC/diff/A/B with two of its revisions";
inline constexpr char kNoSuchPort[] = "no such port on this bench";
inline constexpr char kBadMac[] = "not a MAC address: write 12 hex digits, e.g. 02:00:00:00:58:37";
inline constexpr char kReadOnly[] = "the status API is read-only: only GET and HEAD";
inline constexpr char kUnauthorized[] =
    "this bench asks for its token: send the header Authorization: Bearer TOKEN";
inline constexpr char kWrongHost[] =
    "this bench answers only requests addressed to its own loopback address";
inline constexpr char kNoHistory[] = "this bench keeps no history the status server can read";
inline constexpr char kEventsNeedWebSocket[] =
    "the events of the bench come over a WebSocket connection to this address";

}  // namespace mivo::status::texts
