/*
 * Builds each inventory phone's configuration file from layers and checks it the way an export
 * checks a file. LayFile lays the base template, the group template, the row's cells, the ring
 * list line, the phone book records and the secrets into a LayeredFile. That file keeps each
 * setting on a single line and records every line that a later layer replaced. RenderPhone joins
 * the surviving lines with CR LF and loads them into a PhoneSettings while CheckUi collects bad
 * lines and messages, then traces each bad line back to its origin. GroupLineNotes uses the
 * replacements of all phones of a group, and ValidateFleet runs both over the whole inventory.
 */
#include "fleet/fleet_render.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>

#include "fleet/fleet_texts.h"
#include "link/error_texts.h"
#include "operations/named_files.h"
#include "pages/phone_book_csv.h"
#include "settings/check_problem.h"
#include "settings/config_file.h"
#include "settings/config_line.h"
#include "settings/load_port.h"
#include "settings/phone_settings.h"
#include "settings/regular_file.h"
#include "settings/settings_buffer.h"
#include "settings/settings_messages.h"
#include "text/ascii.h"
#include "text/lines.h"

namespace mivo::fleet {
namespace {

constexpr std::string_view kPhoneBookPrefix = "phbook_";
// Entry i's fields[i] is written under kRecordNames[i], so this order must follow the phone book's
// field order. The array's size is tied to kPhoneBookFieldCount.
constexpr std::array<std::string_view, pages::kPhoneBookFieldCount> kRecordNames = {
    "PhBook_Name", "PhBook_OfficeNum", "PhBook_HomeNum", "PhBook_CellNum", "PhBook_EmailAddr"};

// The setting a line sets, in lower case; empty for comments, blank lines and lines
// without "=".
std::string LineKey(std::string_view text) {
  // The line is trimmed before the checks, so an indented "#" line still counts as a comment. The
  // key is trimmed and lowered, so "Foo =1" and "foo=2" share the key "foo".
  const std::string_view line = TrimBlanks(text);
  const size_t equal = line.find('=');
  if (line.empty() || line.starts_with('#') || equal == std::string_view::npos) return {};
  return text::AsciiLowered(TrimBlanks(line.substr(0, equal)));
}

// The prefix is lower case and is compared with keys that LineKey has already lowered, so
// "PhBook_Name" matches.
bool IsPhoneBookKey(std::string_view key) { return key.starts_with(kPhoneBookPrefix); }

// A configuration text as lines, each with its origin; later layers replace lines. Each
// setting other than the phone book's stands on at most one line, so a line is found by
// its key.
class LayeredFile {
 public:
  // The lines of a file: each physical line (CR, LF or CR LF ends one).
  void AddFile(std::string_view contents, const std::string& name) {
    std::vector<SourcedLine> lines;
    text::LineReader reader(contents, text::LineEnd::kAny);
    while (const std::optional<text::TextLine> line = reader.Next()) {
      lines.push_back({std::string(line->text), name + ":" + std::to_string(line->number), "", ""});
    }
    AddLayer(lines);
  }

  // A layer: its phone book lines, if any, replace the whole phone book; every other
  // setting replaces the line of the same setting.
  void AddLayer(const std::vector<SourcedLine>& layer) {
    std::vector<std::string> keys;
    keys.reserve(layer.size());
    for (const SourcedLine& line : layer) keys.push_back(LineKey(line.text));
    // The layer's first phone book line is named as the replacer of every earlier live phone book
    // line. All of those earlier lines are dropped, even when the layer has fewer records: a
    // template with three entries under a CSV with one leaves only the CSV's lines. Dropped
    // entries keep their slot but are marked dead.
    const auto book = std::find_if(keys.begin(), keys.end(),
                                   [](const std::string& key) { return IsPhoneBookKey(key); });
    if (book != keys.end()) {
      const SourcedLine& by = layer[static_cast<size_t>(book - keys.begin())];
      for (Entry& entry : m_entries) {
        if (!entry.alive || !IsPhoneBookKey(entry.key)) continue;
        entry.alive = false;
        m_replacements.push_back({"phone book", by, entry.line});
      }
    }
    // A setting already present gets the new line in its existing slot, so it stays where the
    // earlier layer put it. The replacement is named as the new line writes it, in its own case. A
    // setting repeated within one layer, the base file included, replaces its earlier line the
    // same way.
    for (size_t i = 0; i < layer.size(); ++i) {
      const std::string& key = keys[i];
      if (!key.empty() && !IsPhoneBookKey(key)) {
        const auto [at, added] = m_byKey.emplace(key, m_entries.size());
        if (!added) {
          Entry& entry = m_entries[at->second];
          m_replacements.push_back(
              {std::string(TrimBlanks(layer[i].text.substr(0, layer[i].text.find('=')))), layer[i],
               std::move(entry.line)});
          entry.line = layer[i];
          continue;
        }
      }
      // Comments, blank lines, lines without "=" and phone book lines are always appended; only
      // other settings enter m_byKey.
      m_entries.push_back({layer[i], key, true});
    }
  }

  std::vector<SourcedLine> Lines() const {
    std::vector<SourcedLine> lines;
    lines.reserve(m_entries.size());
    for (const Entry& entry : m_entries) {
      if (entry.alive) lines.push_back(entry.line);
    }
    return lines;
  }
  // This moves the recorded replacements out, so it is meant to be called once, after every layer
  // has been added.
  std::vector<Replacement> TakeReplacements() { return std::move(m_replacements); }

 private:
  struct Entry {
    SourcedLine line;
    std::string key;
    bool alive = true;
  };
  std::vector<Entry> m_entries;
  std::unordered_map<std::string, size_t> m_byKey;
  std::vector<Replacement> m_replacements;
};

// Collects the bad lines of the export check.
class CheckUi final : public LoadPort {
 public:
  void MessageBox(std::string_view text, std::string_view, MessageIcon) override {
    notes.push_back(OneLine(text));
  }
  MessageAnswer Ask(std::string_view text, std::string_view, MessageIcon,
                    MessageButtons buttons) override {
    notes.push_back(OneLine(text));
    // A question is recorded like a message and answered with UnansweredBox for its buttons, so
    // the load goes on without a user.
    return UnansweredBox(buttons);
  }
  void ErrorDialog(int code, std::string_view, std::string_view extra) override {
    std::string text(link::ErrorText(code));
    if (!extra.empty()) text += " " + std::string(extra);
    notes.push_back(OneLine(text));
  }
  SettingDialogAnswer ShowSettingError(const ParsedSettingLine& line,
                                       const SettingErrorContext& context) override {
    // Each bad line is kept by its line number, code and name, never its value. It is skipped, so
    // the load continues and every bad line is reported, not just the first.
    bad.push_back({context.lineNumber, line.code, line.name});
    return {SettingDialogResult::kSkip, {}};
  }

  struct Bad {
    int line = 0;
    int code = 0;
    std::string name;
  };
  std::vector<Bad> bad;
  std::vector<std::string> notes;  // messages of the load (a file too large, ...) and checks

 private:
  // A message box's text on one line: its line breaks become blanks.
  static std::string OneLine(std::string_view text) {
    // Example: "Too large\r\nTry again" becomes "Too large Try again". The CR adds one blank, and
    // the LF adds none because the line already ends in one.
    std::string line;
    for (const char c : text) {
      if (c == '\n' || c == '\r') {
        if (!line.empty() && line.back() != ' ') line += ' ';
      } else {
        line += c;
      }
    }
    return line;
  }
};

// Relative paths are taken from the inventory's folder and normalized; absolute ones are kept.
// Example: inventory "fleet/inv.csv" and "books/a.csv" give "fleet/books/a.csv". RenderInputs uses
// the same function, so both name a file the same way.
std::string RelativeTo(const std::string& inventory, const std::string& path) {
  const std::filesystem::path file(path);
  if (file.is_absolute()) return path;
  return (std::filesystem::path(inventory).parent_path() / file).lexically_normal().string();
}

// The layers of the row's group, cells, files and secrets over the base template.
std::vector<std::string> LayFile(const Inventory& inventory, const InventoryRow& row,
                                 const FleetTemplates& templates, LayeredFile& file) {
  std::vector<std::string> errors;
  // Cells carry this "INV:ROW" origin, and their column name is kept separately in the line.
  const std::string origin = inventory.path + ":" + std::to_string(row.line);
  const std::string at = origin + ": ";
  // The base template is always the first layer. Later errors do not stop the layering, so a row
  // with several problems reports them all.
  file.AddFile(templates.baseText, templates.basePath);
  if (!row.group.empty()) {
    if (templates.groupDir.empty()) {
      errors.push_back(at + messages::Format(texts::kNoGroupDir, row.group.c_str()));
    } else {
      // The path "DIR/GROUP.txt" is built the same way in RenderInputs and in GroupLineNotes'
      // origin prefix; notes only match lines whose origins agree with it.
      const std::string path = templates.groupDir + "/" + row.group + ".txt";
      if (const std::optional<std::string> text = templates.files(path)) {
        file.AddFile(*text, path);
      } else {
        errors.push_back(
            at + messages::Format(texts::kGroupUnreadable, row.group.c_str(), path.c_str()));
      }
    }
  }
  std::vector<SourcedLine> cells;
  for (const RowValue& value : row.values) {
    cells.push_back({value.name + "=" + value.value, origin, value.name, ""});
  }
  // An unreadable ring list is reported, but its line is still laid, so the rest of the file is
  // still checked.
  if (!row.ringList.empty()) {
    const std::string path = RelativeTo(inventory.path, row.ringList);
    if (!templates.files(path)) {
      errors.push_back(at + messages::Format(texts::kFileUnreadable, "RingList", path.c_str()));
    }
    cells.push_back({"LocalRingListFilename=" + path, origin, "RingList", ""});
  }
  file.AddLayer(cells);
  if (!row.phoneBook.empty()) {
    const std::string path = RelativeTo(inventory.path, row.phoneBook);
    const std::optional<std::string> bytes = templates.files(path);
    if (!bytes) {
      errors.push_back(at + messages::Format(texts::kFileUnreadable, "PhoneBook", path.c_str()));
    } else {
      // A refused CSV lays no phone book, so the templates' records stay. Otherwise the count line
      // comes first, then one line per field of each entry. Example: 2 entries give PhBook_Count=2
      // plus 10 record lines, all in one layer, so together they replace the whole phone book
      // below.
      const pages::CsvLoad load = pages::ReadPhoneBookCsv(*bytes, path, pages::CsvRules{});
      if (!load.refusal.empty()) {
        errors.push_back(at +
                         messages::Format(texts::kColumnError, "PhoneBook", load.refusal.c_str()));
      } else {
        std::vector<SourcedLine> book{{"PhBook_Count=" + std::to_string(load.loaded.entries.size()),
                                       origin, "PhoneBook", ""}};
        for (const pages::PhoneBookEntry& entry : load.loaded.entries) {
          for (size_t field = 0; field < kRecordNames.size(); ++field) {
            book.push_back({std::string(kRecordNames[field]) + "=" + entry.fields[field], origin,
                            "PhoneBook", ""});
          }
        }
        file.AddLayer(book);
      }
    }
  }
  // The secrets are laid last, so their lines replace those of every other layer.
  if (templates.secrets != nullptr) file.AddLayer(templates.secrets->LinesFor(row.mac, row.group));
  return errors;
}

}  // namespace

std::vector<std::string> RenderInputs(const Inventory& inventory, const FleetTemplates& templates) {
  // The base template comes first; after it each path is listed once, in the order the rows first
  // name it. A group path is added only when there is a group folder, just as LayFile reports an
  // error instead of reading one.
  std::vector<std::string> inputs = {templates.basePath};
  auto add = [&inputs](std::string path) {
    if (std::find(inputs.begin(), inputs.end(), path) == inputs.end()) {
      inputs.push_back(std::move(path));
    }
  };
  for (const InventoryRow& row : inventory.rows) {
    if (!row.group.empty() && !templates.groupDir.empty()) {
      add(templates.groupDir + "/" + row.group + ".txt");
    }
    if (!row.phoneBook.empty()) add(RelativeTo(inventory.path, row.phoneBook));
    if (!row.ringList.empty()) add(RelativeTo(inventory.path, row.ringList));
  }
  return inputs;
}

// Up to maxSize + 1 bytes are read, so a reader that gets more than maxSize bytes knows the file
// is too large. A failure to open or to read gives nullopt, as a missing file does.
FileSource DiskFiles(std::size_t maxSize) {
  return [maxSize](const std::string& path) -> std::optional<std::string> {
    const std::optional<RegularFile> file = OpenRegularFile(path);
    if (!file) return std::nullopt;
    std::string bytes;
    if (!file->ReadAtMost(maxSize + 1, bytes)) return std::nullopt;
    return bytes;
  };
}

RenderedPhone RenderPhone(const Inventory& inventory, const InventoryRow& row,
                          const FleetTemplates& templates, PhoneSettings* document) {
  RenderedPhone rendered;
  const std::string at = inventory.path + ":" + std::to_string(row.line) + ": ";
  LayeredFile file;
  rendered.errors = LayFile(inventory, row, templates, file);
  rendered.lines = file.Lines();
  rendered.replacements = file.TakeReplacements();
  // Each line ends in CR LF whatever line ends its source used, so line N of the text is
  // rendered.lines[N-1].
  for (const SourcedLine& line : rendered.lines) rendered.text += line.text + "\r\n";

  auto buffer = std::make_unique<SettingsBuffer>();
  // A text that does not fit the settings buffer is reported with its size, and the function
  // returns before any load, so `document` stays untouched.
  if (!buffer->Assign(rendered.text) || rendered.text.size() >= kSettingsBufferSize) {
    rendered.errors.push_back(
        at + messages::Format(texts::kRenderedTooLarge, static_cast<int>(rendered.text.size())));
    return rendered;
  }
  CheckUi ui;
  std::unique_ptr<PhoneSettings> own;
  // Without a caller's document, a local one is filled and discarded with the function.
  if (document == nullptr) {
    own = std::make_unique<PhoneSettings>();
    document = own.get();
  }
  // As the export check reads the file, keeping the values: the files they name are
  // checked next.
  LoadBuffer(*document, LoadMode::kOpen, *buffer, ui);
  // The check's line number counts lines of the rendered text, which is one based and lines up
  // with rendered.lines. A number outside that range falls back to the inventory's path.
  for (const CheckUi::Bad& bad : ui.bad) {
    // A line of a template or secrets file names its file and line; a cell its row and
    // column. Never the value: it may be a secret.
    const SourcedLine* line =
        bad.line >= 1 && static_cast<size_t>(bad.line) <= rendered.lines.size()
            ? &rendered.lines[static_cast<size_t>(bad.line - 1)]
            : nullptr;
    rendered.errors.push_back((line != nullptr ? line->Where() : inventory.path) + ": " +
                              messages::CheckProblemText(bad.code, bad.name));
  }
  // The commit and the phone book sync run even after bad lines. CheckNamedFiles runs only when no
  // line was bad, and its messages join the load's notes.
  document->CommitAll();
  SyncPhoneBookAndSpeedDial(*document, SyncMode::kCommit, nullptr);
  if (ui.bad.empty()) operations::CheckNamedFiles(*document, ui);
  // Every note, from the load, its questions and the named-file check, is prefixed with the row's
  // "INV:ROW: " position.
  for (const std::string& message : ui.notes) rendered.errors.push_back(at + message);
  return rendered;
}

void GroupLineNotes::Add(const InventoryRow& row, const RenderedPhone& rendered) {
  // A row without a group, or a fleet without a group folder, is counted in no group.
  if (row.group.empty() || m_templates.groupDir.empty()) return;
  const std::string prefix = m_templates.groupDir + "/" + row.group + ".txt:";
  Group& group = m_groups[row.group];
  ++group.phones;
  std::set<std::string> seen;  // a phone counts once per line
  for (const Replacement& replacement : rendered.replacements) {
    // Only a group template line replaced by a line from another source (a cell, the phone book
    // file, the secrets) counts. A group line replaced within its own file, and any base line, is
    // skipped.
    if (!replacement.replaced.origin.starts_with(prefix) ||
        replacement.by.origin.starts_with(prefix)) {
      continue;
    }
    // The phone book lines of a group are one note.
    const bool book = replacement.name == "phone book";
    // All phone book lines of a group share one key, and `seen` counts each key once per phone.
    // Example: three phone book lines replaced on one phone add 1, not 3.
    const std::string key = book ? prefix + "phone book" : replacement.replaced.origin;
    if (!seen.insert(key).second) continue;
    auto [at, added] = group.lines.try_emplace(key);
    if (added) {
      // Order numbers run across all groups, so the notes keep the overall first-met order. The
      // replacement kept is the first phone's.
      at->second.order = m_order++;
      at->second.replacement = replacement;
    }
    ++at->second.phones;
  }
}

std::vector<std::string> GroupLineNotes::Notes() const {
  std::vector<std::pair<int, std::string>> notes;
  for (const auto& [name, group] : m_groups) {
    for (const auto& [key, line] : group.lines) {
      // A line is noted only when every phone added to its group replaced it. Example: a group of
      // 4 phones with a line replaced on 3 gives no note.
      if (line.phones != group.phones) continue;
      const Replacement& r = line.replacement;
      const std::string what = r.name == "phone book" ? "the phone book" : r.name;
      notes.emplace_back(
          line.order,
          messages::Format(texts::kGroupLineReplaced, r.replaced.origin.c_str(), name.c_str(),
                           group.phones, what.c_str(), r.by.Explained().c_str()));
    }
  }
  // Order numbers are unique, so the sort never has to compare the note texts.
  std::sort(notes.begin(), notes.end());
  std::vector<std::string> texts;
  for (auto& note : notes) texts.push_back(std::move(note.second));
  return texts;
}

FleetCheck ValidateFleet(const Inventory& inventory, const FleetTemplates& templates) {
  FleetCheck check;
  // The secrets file's unmatched sections come before any row errors.
  if (templates.secrets != nullptr) check.errors = templates.secrets->Unmatched(inventory);
  GroupLineNotes replaced(templates);
  for (const InventoryRow& row : inventory.rows) {
    // No document is passed: validation only needs the errors and the replacements.
    RenderedPhone rendered = RenderPhone(inventory, row, templates);
    check.errors.insert(check.errors.end(), std::make_move_iterator(rendered.errors.begin()),
                        std::make_move_iterator(rendered.errors.end()));
    replaced.Add(row, rendered);
  }
  check.notes = replaced.Notes();
  return check;
}

}  // namespace mivo::fleet
