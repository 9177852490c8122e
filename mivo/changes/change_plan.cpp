/*
 * Writes a ChangePlan as a JSON document and reads one back, refusing anything WritePlan would not
 * produce. WritePlan emits the format, "mac", "phone_digest" and "target", then the change members
 * through WriteChangesMembers. ReadPlan checks, in order, the size, the parse, the object type,
 * the format, the digest, the MAC, the target and then the changes. The first failure returns
 * nullopt with its reason in `error`.
 */
#include "changes/change_plan.h"

#include "changes/change_json.h"
#include "changes/settings_digest.h"

namespace mivo::changes {

using text::JsonValue;
using text::JsonWriter;
using text::ParseJson;

namespace {

constexpr int64_t kPlanFormat = 1;

// "02:00:00:00:58:37": six pairs of uppercase hex digits joined by ':'. A plan without
// its phone's address would be applied to whatever phone answers.
bool IsMacAddress(std::string_view text) {
  // 17 characters: six pairs of digits and five colons. The colons sit where i % 3 == 2 (positions
  // 2, 5, 8, 11, 14); lowercase hex digits are refused.
  if (text.size() != 17) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (i % 3 == 2) {
      if (c != ':') return false;
    } else if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) {
      return false;
    }
  }
  return true;
}

// Accepts exactly the texts DigestFromHex parses.
bool IsDigestHex(std::string_view text) { return DigestFromHex(text).has_value(); }

const JsonValue* StringMember(const JsonValue& object, std::string_view key, std::string& error) {
  const JsonValue* value = object.Find(key);
  if (value == nullptr || value->type != JsonValue::Type::kString) {
    error = "member \"" + std::string(key) + "\" missing or of the wrong type";
    return nullptr;
  }
  return value;
}

bool ReadTarget(const JsonValue& document, ChangePlan& plan, std::string& error) {
  const JsonValue* target = document.Find("target");
  if (target == nullptr || target->type != JsonValue::Type::kObject) {
    error = "member \"target\" missing or of the wrong type";
    return false;
  }
  const JsonValue* path = StringMember(*target, "path", error);
  // Both members are looked up before returning, so when both fail, `error` names "sha256".
  const JsonValue* sha256 = StringMember(*target, "sha256", error);
  if (path == nullptr || sha256 == nullptr) return false;
  if (!IsDigestHex(sha256->text)) {
    error = "the target's \"sha256\" is not 64 lowercase hex digits";
    return false;
  }
  // The path is taken as written; only the digest's form is checked.
  plan.targetPath = path->text;
  plan.targetSha256 = sha256->text;
  return true;
}

}  // namespace

std::string WritePlan(const ChangePlan& plan) {
  std::string out;
  JsonWriter json(out);
  json.BeginObject();
  json.Member("format", kPlanFormat);
  json.Member("mac", plan.mac);
  json.Member("phone_digest", plan.phoneDigest);
  json.Key("target");
  json.BeginObject();
  json.Member("path", plan.targetPath);
  json.Member("sha256", plan.targetSha256);
  json.EndObject();
  WriteChangesMembers(json, plan.changes);
  json.EndObject();
  return out + "\n";
}

std::optional<ChangePlan> ReadPlan(std::string_view text, std::string& error) {
  // Checked before parsing, so larger text is never handed to ParseJson.
  if (text.size() > kMaxPlanSize) {
    error = "larger than any plan (1 MiB)";
    return std::nullopt;
  }
  const std::optional<JsonValue> document = ParseJson(text, error);
  if (!document) return std::nullopt;
  if (document->type != JsonValue::Type::kObject) {
    error = "no JSON object";
    return std::nullopt;
  }
  const JsonValue* format = document->Find("format");
  // A missing "format", or any value other than 1, is refused.
  if (format == nullptr || format->Integer() != kPlanFormat) {
    error = "not a plan of format 1";
    return std::nullopt;
  }
  ChangePlan plan;
  const JsonValue* mac = StringMember(*document, "mac", error);
  const JsonValue* digest = StringMember(*document, "phone_digest", error);
  if (mac == nullptr || digest == nullptr) return std::nullopt;
  // The digest is checked before the MAC, so when both are bad, the reason names the digest.
  if (!IsDigestHex(digest->text)) {
    error = "\"phone_digest\" is not 64 lowercase hex digits";
    return std::nullopt;
  }
  if (!IsMacAddress(mac->text)) {
    error = "\"mac\" is not the MAC address of a phone";
    return std::nullopt;
  }
  plan.mac = mac->text;
  plan.phoneDigest = digest->text;
  if (!ReadTarget(*document, plan, error)) return std::nullopt;
  // The changes are read last; a refusal there discards the MAC, digest and target already read.
  if (!ReadChangesMembers(*document, plan.changes, error)) return std::nullopt;
  return plan;
}

}  // namespace mivo::changes
