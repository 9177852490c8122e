#include "fleet/fleet_render.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <memory>

#include "fleet/fleet_texts.h"
#include "pages/phone_book_csv.h"
#include "settings/config_file.h"
#include "settings/config_line.h"
#include "settings/load_port.h"
#include "settings/phone_settings.h"
#include "settings/regular_file.h"
#include "settings/settings_buffer.h"
#include "settings/settings_messages.h"
#include "text/lines.h"

namespace mivo::fleet {
namespace {

constexpr std::string_view kPhoneBookPrefix = "phbook_";
constexpr std::array<std::string_view, editors::kPhoneBookFieldCount> kRecordNames = {
    "PhBook_Name", "PhBook_OfficeNum", "PhBook_HomeNum", "PhBook_CellNum", "PhBook_EmailAddr"};

// The setting a line sets, in lower case; empty for comments, blank lines and lines
// without "=".
std::string LineKey(std::string_view text) {
  const std::string_view line = TrimBlanks(text);
  const size_t equal = line.find('=');
  if (line.empty() || line.starts_with('#') || equal == std::string_view::npos) return {};
  std::string key(TrimBlanks(line.substr(0, equal)));
  std::transform(key.begin(), key.end(), key.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return key;
}

bool IsPhoneBookKey(std::string_view key) { return key.starts_with(kPhoneBookPrefix); }

// A configuration text as lines, each with its origin; later layers replace lines.
class LayeredFile {
 public:
  // The lines of a file: each physical line (CR, LF or CR LF ends one).
  void AddFile(std::string_view contents, const std::string& name) {
    std::vector<SourcedLine> lines;
    text::LineReader reader(contents, text::LineEnd::kAny);
    while (const std::optional<text::TextLine> line = reader.Next()) {
      lines.push_back({std::string(line->text), name + ":" + std::to_string(line->number)});
    }
    AddLayer(lines);
  }

  // A layer: its phone book lines, if any, replace the whole phone book; every other
  // setting replaces the lines of the same setting.
  void AddLayer(const std::vector<SourcedLine>& layer) {
    const bool phoneBook = std::any_of(layer.begin(), layer.end(), [](const SourcedLine& line) {
      return IsPhoneBookKey(LineKey(line.text));
    });
    if (phoneBook) {
      std::erase_if(m_lines,
                    [](const SourcedLine& line) { return IsPhoneBookKey(LineKey(line.text)); });
    }
    for (const SourcedLine& line : layer) {
      const std::string key = LineKey(line.text);
      if (key.empty() || IsPhoneBookKey(key)) {
        m_lines.push_back(line);
        continue;
      }
      const auto first = std::find_if(m_lines.begin(), m_lines.end(), [&](const SourcedLine& old) {
        return LineKey(old.text) == key;
      });
      if (first == m_lines.end()) {
        m_lines.push_back(line);
        continue;
      }
      *first = line;
      m_lines.erase(
          std::remove_if(first + 1, m_lines.end(),
                         [&](const SourcedLine& old) { return LineKey(old.text) == key; }),
          m_lines.end());
    }
  }

  std::string Text() const {
    std::string text;
    for (const SourcedLine& line : m_lines) text += line.text + "\r\n";
    return text;
  }
  // The origin of the physical line `number` (from 1) of Text().
  const std::string& Origin(int number) const {
    static const std::string kNone;
    return number >= 1 && static_cast<size_t>(number) <= m_lines.size()
               ? m_lines[static_cast<size_t>(number - 1)].origin
               : kNone;
  }

 private:
  std::vector<SourcedLine> m_lines;
};

// Collects the bad lines of the export check.
class CheckUi final : public LoadPort {
 public:
  void MessageBox(std::string_view text, std::string_view, MessageIcon) override {
    notes.emplace_back(text);
  }
  MessageAnswer Ask(std::string_view text, std::string_view, MessageIcon,
                    MessageButtons buttons) override {
    notes.emplace_back(text);
    return UnansweredBox(buttons);
  }
  void ErrorDialog(int code, std::string_view, std::string_view) override {
    notes.emplace_back(messages::CheckCodeText(code));
  }
  SettingDialogAnswer ShowSettingError(const ParsedSettingLine& line,
                                       const SettingErrorContext& context) override {
    bad.emplace_back(context.lineNumber, line.code);
    return {SettingDialogResult::kSkip, {}};
  }

  std::vector<std::pair<int, int>> bad;  // line number, error code
  std::vector<std::string> notes;        // messages of the load (a file too large, ...)
};

std::string RelativeTo(const std::string& inventory, const std::string& path) {
  const std::filesystem::path file(path);
  if (file.is_absolute()) return path;
  return (std::filesystem::path(inventory).parent_path() / file).lexically_normal().string();
}

}  // namespace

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
                          const FleetTemplates& templates) {
  RenderedPhone rendered;
  const std::string at = inventory.path + ":" + std::to_string(row.line) + ": ";
  LayeredFile file;
  file.AddFile(templates.baseText, templates.basePath);
  if (!row.group.empty()) {
    if (templates.groupDir.empty()) {
      rendered.errors.push_back(at + messages::Format(texts::kNoGroupDir, row.group.c_str()));
    } else {
      const std::string path = templates.groupDir + "/" + row.group + ".txt";
      if (const std::optional<std::string> text = templates.files(path)) {
        file.AddFile(*text, path);
      } else {
        rendered.errors.push_back(
            at + messages::Format(texts::kGroupUnreadable, row.group.c_str(), path.c_str()));
      }
    }
  }
  std::vector<SourcedLine> cells;
  for (const RowValue& value : row.values) {
    cells.push_back({value.name + "=" + value.value, at + "column " + value.name});
  }
  if (!row.ringList.empty()) {
    cells.push_back({"LocalRingListFilename=" + RelativeTo(inventory.path, row.ringList),
                     at + "column RingList"});
  }
  file.AddLayer(cells);
  if (!row.phoneBook.empty()) {
    const std::string path = RelativeTo(inventory.path, row.phoneBook);
    const std::optional<std::string> bytes = templates.files(path);
    if (!bytes) {
      rendered.errors.push_back(
          at + messages::Format(texts::kFileUnreadable, "PhoneBook", path.c_str()));
    } else {
      const editors::CsvLoad load = editors::ReadPhoneBookCsv(*bytes, path, editors::CsvRules{});
      if (!load.refusal.empty()) {
        rendered.errors.push_back(
            at + messages::Format(texts::kColumnError, "PhoneBook", load.refusal.c_str()));
      } else {
        const std::string origin = at + "column PhoneBook";
        std::vector<SourcedLine> book{
            {"PhBook_Count=" + std::to_string(load.loaded.entries.size()), origin}};
        for (const editors::PhoneBookEntry& entry : load.loaded.entries) {
          for (size_t field = 0; field < kRecordNames.size(); ++field) {
            book.push_back({std::string(kRecordNames[field]) + "=" + entry.fields[field], origin});
          }
        }
        file.AddLayer(book);
      }
    }
  }
  if (templates.secrets != nullptr) file.AddLayer(templates.secrets->LinesFor(row.mac, row.group));

  rendered.text = file.Text();
  auto buffer = std::make_unique<SettingsBuffer>();
  if (!buffer->Assign(rendered.text) || rendered.text.size() >= kSettingsBufferSize) {
    rendered.errors.push_back(
        at + messages::Format(texts::kRenderedTooLarge, static_cast<int>(rendered.text.size())));
    return rendered;
  }
  CheckUi ui;
  PhoneSettings unused;
  LoadBuffer(unused, LoadMode::kExport, *buffer, ui);
  for (const auto& [number, code] : ui.bad) {
    // A line of a template or secrets file names its file and line; a cell its row and
    // column. Never the value: it may be a secret.
    rendered.errors.push_back(file.Origin(number) + ": " +
                              std::string(messages::CheckCodeText(code)));
  }
  for (const std::string& message : ui.notes) rendered.errors.push_back(at + message);
  return rendered;
}

std::vector<std::string> ValidateFleet(const Inventory& inventory,
                                       const FleetTemplates& templates) {
  std::vector<std::string> errors;
  for (const InventoryRow& row : inventory.rows) {
    RenderedPhone rendered = RenderPhone(inventory, row, templates);
    errors.insert(errors.end(), std::make_move_iterator(rendered.errors.begin()),
                  std::make_move_iterator(rendered.errors.end()));
  }
  return errors;
}

}  // namespace mivo::fleet
