#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mivo::history {

// How the bytes of a content row (a settings text, or the digests of a revision) are
// kept: the `format` column of the contents table of both stores. Rows keep the format
// they were written in, so a history written before a format existed reads as it did.
enum class ContentFormat : int64_t {
  kDeflated = 0,  // zlib's compress2 of the whole text: what every history before 5 wrote
  kZstd = 1,      // one zstd frame of the whole text
  // One zstd frame made with the text of another row (its `base`, kept whole) as the
  // frame's prefix: the few bytes that make a phone's revision out of an earlier one.
  kZstdDelta = 2,
};

// A content row as a store keeps it.
struct StoredContent {
  std::string sha256;  // of the text, lower-case hex
  int64_t size = 0;    // of the text
  int64_t format = 0;  // a ContentFormat, as read (a newer program may write others)
  std::string data;
};

// The text of `content`; `base` is its base row for kZstdDelta (ignored otherwise).
// nullopt when the row is damaged: bytes that do not unpack to exactly `size` bytes with
// that SHA-256, a size past 1 MiB, a format this program does not know, a delta without
// its base or whose base is itself a delta.
std::optional<std::string> UnpackContent(const StoredContent& content,
                                         const StoredContent* base = nullptr);

// The bytes of `text` kept whole (kZstd); nullopt when the library fails (out of memory).
std::optional<std::string> PackWhole(std::string_view text);

// The bytes of `text` as a delta against `base` (kZstdDelta), or nullopt when the delta
// is not worth its indirection: when it would take more than half of `baseStoredSize`,
// the bytes the base row keeps. The caller then keeps the text whole, and later
// revisions of the phone take that row as their base.
std::optional<std::string> PackDelta(std::string_view text, std::string_view base,
                                     size_t baseStoredSize);

// A content kept whole that a new content may be a delta against: its id, its text and
// how many bytes its row keeps.
struct DeltaBase {
  int64_t id = 0;
  std::string text;
  size_t storedSize = 0;
};

// The row of a new content: its packed bytes and, for a delta, the id of its base.
struct PackedContent {
  std::string data;
  std::optional<int64_t> base;
};

// `text` as a delta against `base` when that is worth it (PackDelta), else whole;
// nullopt when the library fails.
std::optional<PackedContent> PackRevision(std::string_view text,
                                          const std::optional<DeltaBase>& base);

}  // namespace mivo::history
