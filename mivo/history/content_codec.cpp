#include "history/content_codec.h"

#include <zlib.h>
#include <zstd.h>

#include <memory>

#include "changes/settings_digest.h"

namespace mivo::history {
namespace {

// Far above any settings text; a larger size is a damaged row, not an allocation to try.
constexpr int64_t kMaxContentSize = 1 << 20;
// Level 9 finds the long matches a revision shares with its base; higher levels make
// deltas no smaller here and cost more per revision.
constexpr int kLevel = 9;

struct CompressionContextFree {
  void operator()(ZSTD_CCtx* context) const { ZSTD_freeCCtx(context); }
};
struct DecompressionContextFree {
  void operator()(ZSTD_DCtx* context) const { ZSTD_freeDCtx(context); }
};

// The contexts of this thread, made once and reset before each use: a context is a few
// hundred KB whose pages a new one would fault in again for every content, which costs a
// command reading one revision more than the decompression itself.
ZSTD_CCtx* CompressionContext() {
  thread_local const std::unique_ptr<ZSTD_CCtx, CompressionContextFree> context(ZSTD_createCCtx());
  if (context) ZSTD_CCtx_reset(context.get(), ZSTD_reset_session_and_parameters);
  return context.get();
}

ZSTD_DCtx* DecompressionContext() {
  thread_local const std::unique_ptr<ZSTD_DCtx, DecompressionContextFree> context(
      ZSTD_createDCtx());
  if (context) ZSTD_DCtx_reset(context.get(), ZSTD_reset_session_and_parameters);
  return context.get();
}

// One frame of `text`, made with `prefix` (may be empty) as what precedes it; empty on
// a failure of the library (out of memory): a frame is never empty.
std::string Compress(std::string_view text, std::string_view prefix) {
  ZSTD_CCtx* const context = CompressionContext();
  if (context == nullptr) return {};
  ZSTD_CCtx_setParameter(context, ZSTD_c_compressionLevel, kLevel);
  if (!prefix.empty() && ZSTD_isError(ZSTD_CCtx_refPrefix(context, prefix.data(), prefix.size()))) {
    return {};
  }
  std::string frame(ZSTD_compressBound(text.size()), '\0');
  const size_t size = ZSTD_compress2(context, frame.data(), frame.size(), text.data(), text.size());
  if (ZSTD_isError(size)) return {};
  frame.resize(size);
  return frame;
}

std::optional<std::string> Decompress(std::string_view frame, int64_t size,
                                      std::string_view prefix) {
  ZSTD_DCtx* const context = DecompressionContext();
  if (context == nullptr) return std::nullopt;
  if (!prefix.empty() && ZSTD_isError(ZSTD_DCtx_refPrefix(context, prefix.data(), prefix.size()))) {
    return std::nullopt;
  }
  // One byte more than the text, so that a frame holding more than `size` is noticed.
  std::string text(static_cast<size_t>(size) + 1, '\0');
  const size_t made =
      ZSTD_decompressDCtx(context, text.data(), text.size(), frame.data(), frame.size());
  if (ZSTD_isError(made) || made != static_cast<size_t>(size)) return std::nullopt;
  text.resize(made);
  return text;
}

std::optional<std::string> Inflate(std::string_view deflated, int64_t size) {
  std::string text(static_cast<size_t>(size), '\0');
  uLongf made = text.size();
  if (uncompress(reinterpret_cast<Bytef*>(text.data()), &made,
                 reinterpret_cast<const Bytef*>(deflated.data()), deflated.size()) != Z_OK ||
      made != text.size()) {
    return std::nullopt;
  }
  return text;
}

// The text of a row kept whole, unchecked against its digest.
std::optional<std::string> UnpackWhole(const StoredContent& content) {
  switch (static_cast<ContentFormat>(content.format)) {
    case ContentFormat::kDeflated:
      return Inflate(content.data, content.size);
    case ContentFormat::kZstd:
      return Decompress(content.data, content.size, {});
    case ContentFormat::kZstdDelta:
      break;
  }
  return std::nullopt;
}

bool Plausible(const StoredContent& content) {
  return content.size >= 0 && content.size <= kMaxContentSize;
}

}  // namespace

std::optional<std::string> UnpackContent(const StoredContent& content, const StoredContent* base) {
  if (!Plausible(content)) return std::nullopt;
  std::optional<std::string> text;
  if (content.format == static_cast<int64_t>(ContentFormat::kZstdDelta)) {
    if (base == nullptr || !Plausible(*base)) return std::nullopt;
    const std::optional<std::string> prefix = UnpackWhole(*base);
    if (!prefix) return std::nullopt;
    text = Decompress(content.data, content.size, *prefix);
  } else {
    text = UnpackWhole(content);
  }
  if (!text || changes::Sha256Hex(*text) != content.sha256) return std::nullopt;
  return text;
}

std::optional<std::string> PackWhole(std::string_view text) {
  std::string whole = Compress(text, {});
  if (whole.empty()) return std::nullopt;
  return whole;
}

std::optional<std::string> PackDelta(std::string_view text, std::string_view base,
                                     size_t baseStoredSize) {
  if (base.empty()) return std::nullopt;
  std::string delta = Compress(text, base);
  if (delta.empty() || delta.size() * 2 > baseStoredSize) return std::nullopt;
  return delta;
}

std::optional<PackedContent> PackRevision(std::string_view text,
                                          const std::optional<DeltaBase>& base) {
  if (base) {
    if (std::optional<std::string> delta = PackDelta(text, base->text, base->storedSize)) {
      return PackedContent{std::move(*delta), base->id};
    }
  }
  std::optional<std::string> whole = PackWhole(text);
  if (!whole) return std::nullopt;
  return PackedContent{std::move(*whole), std::nullopt};
}

}  // namespace mivo::history
