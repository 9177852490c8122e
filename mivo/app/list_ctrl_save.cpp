/*
 * Builds a header from the model name and the local time, asks for the file without an overwrite
 * prompt, takes the rows that file lacks, and appends them as one block. The log marks the file as
 * saved only after the append succeeds.
 */
#include "app/list_ctrl_save.h"

#include <ctime>
#include <new>

#include "app/app_services.h"
#include "app/app_texts.h"
#include "app/dialog_provider.h"

namespace mivo::app {

bool CListCtrlSave::Save(operations::LogHistory& log) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const std::string header = operations::BuildLogHeader(m_app.ModelName(), local);

  FileDialogSpec spec;
  spec.defaultExtension = QString::fromUtf8(texts::kLogExtension.data());
  spec.defaultName = QString::fromUtf8(operations::kLogFileDefaultName.data());
  spec.filter = QString::fromUtf8(texts::kLogFilter.data());
  spec.overwritePrompt = false;  // the block is appended; the file's earlier blocks stay
  const QString path = m_app.Provider().SaveFileName(m_app.MainWindow(), spec);
  if (path.isEmpty()) return false;
  const std::string file = path.toStdString();
  const std::vector<operations::LogRow> rows = log.RowsNotSavedTo(file);
  // Nothing new for this file counts as saved, and the file is not touched.
  if (rows.empty()) return true;

  std::string block;
  try {
    block = operations::BuildLogBlock(header, rows);
  } catch (const std::bad_alloc&) {
    m_app.Messages().MessageBox(texts::kLogNoMemory, kWarningCaption, MessageIcon::kWarning);
    return false;
  }
  if (operations::AppendLogBlock(file, block) != operations::LogSaveStatus::kSaved) {
    m_app.Messages().MessageBox(texts::kLogCannotCreate, kWarningCaption, MessageIcon::kWarning);
    return false;
  }
  // Only a successful append marks the rows, so after a failed write they are offered again next
  // time.
  log.MarkSavedTo(file);
  return true;
}

}  // namespace mivo::app
