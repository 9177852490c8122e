#pragma once

#include <QTreeWidget>

#include "app/mivo_form_view.h"
#include "operations/log_history.h"

namespace mivo::app {

// The "Log History" window: the log's records, newest first, in four columns that the
// window draws itself. The list keeps a margin of 10 pixels left, 50 top, and is 40
// narrower and 80 lower than the window, following every resize.
class CLogHistoryView : public CMivoFormView {
  Q_OBJECT

 public:
  static constexpr int kLeftMargin = 10;
  static constexpr int kTopMargin = 50;
  static constexpr int kWidthLess = 40;
  static constexpr int kHeightLess = 80;
  static constexpr int kColumnWidths[operations::kLogColumns] = {160, 140, 110, 1500};

  CLogHistoryView(AppServices& app, CMivoObjectID id, QWidget* parent = nullptr);

  QString Caption() const override;
  // Closing it only minimises it.
  bool CanClose() override;
  QSize sizeHint() const override { return {760, 320}; }

  // Empties the list and inserts one row per record, newest first.
  void Fill();

  QTreeWidget& List() { return *m_list; }

  // The rows as the list holds them, for saving.
  std::vector<operations::LogRow> Rows() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QTreeWidget* m_list;
};

}  // namespace mivo::app
