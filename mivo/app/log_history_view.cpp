/*
 * Shows the log's rows in a flat tree widget that draws its own cells. The constructor sets the
 * headings, column widths and delegate, then fills the list from the log. Rows reads the texts
 * back column by column for saving, and each resize keeps the list at fixed distances from the
 * window's edges.
 */
#include "app/log_history_view.h"

#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>

#include "app/app_admin.h"
#include "app/app_texts.h"
#include "app/child_frame.h"
#include "app/commands.h"
#include "operations/log_history.h"

namespace mivo::app {
namespace {

// Draws a row's cell as the window's own list does: window colours, or the highlight
// colours when selected; the text 6 pixels right of the column's edge, vertically
// centred and clipped to the column; the focus rectangle on the focused row.
class LogRowDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  // Paints the background and text itself instead of the style's item drawing. The painter state
  // is saved and restored around the text, so the clip and pen do not reach the focus frame drawn
  // after it.
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    const QPalette& palette = option.palette;
    const bool selected = option.state & QStyle::State_Selected;
    painter->save();
    painter->fillRect(option.rect, selected ? palette.highlight() : palette.base());
    painter->setPen(selected ? palette.highlightedText().color() : palette.text().color());
    // The text starts 6 pixels in, but the clip is the whole cell, so long text is cut at the
    // column's right edge.
    const QRect text = option.rect.adjusted(6, 0, 0, 0);
    painter->setClipRect(option.rect);
    painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      index.data().toString());
    painter->restore();
    if (option.state & QStyle::State_HasFocus) {
      QStyleOptionFocusRect focus;
      focus.rect = option.rect;
      focus.palette = palette;
      focus.state = option.state;
      focus.backgroundColor = selected ? palette.highlight().color() : palette.base().color();
      const QWidget* widget = option.widget;
      // Without a widget there is no style to ask, and the focus frame is left out.
      QStyle* style = widget != nullptr ? widget->style() : nullptr;
      if (style != nullptr)
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
    }
  }
};

}  // namespace

CLogHistoryView::CLogHistoryView(AppServices& app, CMivoObjectID id, QWidget* parent)
    : CMivoFormView(app, std::move(id), kCommandLogHistory, parent), m_list(new QTreeWidget(this)) {
  setObjectName("LogHistory");
  m_list->setObjectName("LogHistoryList");
  // A flat list: no expander indentation, rows of one height, and the whole row is selected and
  // focused as one.
  m_list->setRootIsDecorated(false);
  m_list->setUniformRowHeights(true);
  m_list->setAllColumnsShowFocus(true);
  m_list->setSelectionMode(QAbstractItemView::SingleSelection);
  // Parented to the list, the delegate goes with it.
  m_list->setItemDelegate(new LogRowDelegate(m_list));
  QStringList headings;
  // Each heading is converted with its explicit length, never reading past the view.
  for (std::string_view heading : operations::kLogHeadings) {
    headings << QString::fromUtf8(heading.data(), static_cast<qsizetype>(heading.size()));
  }
  m_list->setHeaderLabels(headings);
  // The last column keeps its 1500 pixels instead of stretching to fit, so the list scrolls
  // sideways.
  m_list->header()->setStretchLastSection(false);
  m_list->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  for (int column = 0; column < operations::kLogColumns; ++column) {
    m_list->setColumnWidth(column, kColumnWidths[column]);
  }
  Fill();
}

QString CLogHistoryView::Caption() const {
  return QString::fromUtf8(texts::kLogHistoryTitle.data());
}

// Clears, then adds all rows in one call, in the order Rows() of the log gives them.
void CLogHistoryView::Fill() {
  m_list->clear();
  QList<QTreeWidgetItem*> items;
  for (const operations::LogRow& row : Admin().Log().Rows()) {
    QStringList cells;
    for (const std::string& cell : row) cells << QString::fromStdString(cell);
    items << new QTreeWidgetItem(cells);
  }
  m_list->addTopLevelItems(items);
}

// Reads what the list holds, not the log itself.
std::vector<operations::LogRow> CLogHistoryView::Rows() const {
  std::vector<operations::LogRow> rows;
  for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = m_list->topLevelItem(i);
    operations::LogRow row;
    for (int column = 0; column < operations::kLogColumns; ++column) {
      // A column beyond an item's cells reads as empty text.
      row[static_cast<std::size_t>(column)] = item->text(column).toStdString();
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

void CLogHistoryView::resizeEvent(QResizeEvent* event) {
  CMivoFormView::resizeEvent(event);
  // Example: a 760x320 window puts the list at (10, 50), 720x240. A window smaller than the
  // margins gives a size of 0 rather than a negative one.
  m_list->setGeometry(kLeftMargin, kTopMargin, std::max(0, width() - kWidthLess),
                      std::max(0, height() - kHeightLess));
}

// Always false: the window is never closed, only minimised when it has a frame.
bool CLogHistoryView::CanClose() {
  if (CChildFrame* frame = Frame()) frame->showMinimized();
  return false;
}

}  // namespace mivo::app
