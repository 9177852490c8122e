/*
 * Builds the phone book panel's widgets and wires them to PhoneBookPageLogic, which holds the
 * table, the field texts and the remembered row. Button handlers call the logic with the dialogs'
 * message sink and then Sync, which rewrites the list and the fields from the logic. The panel
 * blocks signals while it writes widgets, so OnFieldChanged and SelectRow see only the user's own
 * edits and clicks. A refused edit puts the logic's last accepted text back into the field.
 */
#include "editors/phone_book_panel.h"

#include <QHeaderView>
#include <QSignalBlocker>

#include "editors/filter_edit.h"
#include "editors/page_dialogs.h"
#include "editors/page_widgets.h"
#include "pages/editor_texts.h"
#include "ui_phone_book_panel.h"

namespace mivo::editors {
namespace {

// Widths of the list's columns; the e-mail column takes the rest.
constexpr std::array<int, pages::kPhoneBookFieldCount> kColumnWidth = {150, 120, 120, 130, 180};

}  // namespace

PhoneBookPanel::PhoneBookPanel(pages::PhoneBookPageKind kind, PageDialogs& dialogs, QWidget* parent)
    : QWidget(parent),
      m_dialogs(dialogs),
      m_logic(kind),
      m_ui(std::make_unique<Ui::PhoneBookPanel>()) {
  m_ui->setupUi(this);
  // The order follows PhoneBookField, so m_fields[i] is the edit for field i everywhere in the
  // panel.
  m_fields = {m_ui->nameEdit, m_ui->officeEdit, m_ui->homeEdit, m_ui->cellEdit, m_ui->emailEdit};

  QTableWidget& list = *m_ui->list;
  list.setColumnCount(pages::kPhoneBookFieldCount);
  QStringList captions;
  for (std::string_view caption : pages::kPhoneBookColumnCaption) captions << FromView(caption);
  list.setHorizontalHeaderLabels(captions);
  for (int column = 0; column < pages::kPhoneBookFieldCount; ++column) {
    list.setColumnWidth(column, kColumnWidth[static_cast<size_t>(column)]);
  }
  // Each row is the font's line height plus 6 pixels.
  list.verticalHeader()->setDefaultSectionSize(list.fontMetrics().height() + 6);

  for (int i = 0; i < pages::kPhoneBookFieldCount; ++i) {
    const auto field = static_cast<pages::PhoneBookField>(i);
    CFilterEdit* edit = m_fields[static_cast<size_t>(i)];
    // The filter comes from the page kind, so the tab and the wizard may accept different
    // characters in the same field.
    edit->SetFilter(pages::FieldSettings(kind, field).filter);
    connect(edit, &QLineEdit::textChanged, this,
            [this, field](const QString& text) { OnFieldChanged(field, text); });
  }
  connect(m_ui->addButton, &QPushButton::clicked, this, &PhoneBookPanel::Add);
  connect(m_ui->modifyButton, &QPushButton::clicked, this, &PhoneBookPanel::Modify);
  connect(m_ui->deleteButton, &QPushButton::clicked, this, &PhoneBookPanel::Delete);
  connect(m_ui->loadButton, &QPushButton::clicked, this, &PhoneBookPanel::Load);
  connect(m_ui->saveButton, &QPushButton::clicked, this, &PhoneBookPanel::Save);
  connect(&list, &QTableWidget::cellClicked, this, &PhoneBookPanel::SelectRow);
  connect(&list, &QTableWidget::cellDoubleClicked, this, &PhoneBookPanel::SelectRow);
}

PhoneBookPanel::~PhoneBookPanel() = default;

QTableWidget& PhoneBookPanel::List() const { return *m_ui->list; }

CFilterEdit& PhoneBookPanel::Field(pages::PhoneBookField field) const {
  return *m_fields[static_cast<size_t>(field)];
}

void PhoneBookPanel::Sync() {
  ShowList();
  ShowFields();
  // The focus moves to Name only when the logic reports a request for it.
  if (m_logic.TakeNameFocusRequest()) m_ui->nameEdit->setFocus();
}

void PhoneBookPanel::ShowList() {
  QTableWidget& list = *m_ui->list;
  // The table emits no signals while it is cleared, resized, filled and reselected.
  const QSignalBlocker blocker(list);
  const pages::PhoneBookTable& table = m_logic.Table();
  list.clearSelection();
  // setRowCount drops rows past the table's count and adds empty ones. Cells that already have an
  // item are reused below; empty cells get a new item.
  list.setRowCount(table.Count());
  for (int row = 0; row < table.Count(); ++row) {
    for (int column = 0; column < pages::kPhoneBookFieldCount; ++column) {
      const QString text = FromLatin1Text(table.Row(row).fields[static_cast<size_t>(column)]);
      if (QTableWidgetItem* item = list.item(row, column)) {
        item->setText(text);
      } else {
        list.setItem(row, column, new QTableWidgetItem(text));
      }
    }
  }
  // clearSelection dropped the old selection, so only the logic's remembered row, if any, ends up
  // selected.
  if (const std::optional<int> row = m_logic.RememberedRow()) list.selectRow(*row);
}

void PhoneBookPanel::ShowFields() {
  for (int i = 0; i < pages::kPhoneBookFieldCount; ++i) {
    CFilterEdit* edit = m_fields[static_cast<size_t>(i)];
    const QString text = FromLatin1Text(m_logic.FieldText(static_cast<pages::PhoneBookField>(i)));
    // A field already showing the text is left alone, so its cursor stays put. The others are
    // written with signals blocked so OnFieldChanged does not run for the panel's own write.
    if (edit->text() == text) continue;
    const QSignalBlocker blocker(edit);
    edit->SetText(text);
  }
}

void PhoneBookPanel::OnFieldChanged(pages::PhoneBookField field, const QString& text) {
  CFilterEdit& edit = Field(field);
  const bool focused = FocusedField() == &edit;
  // A true answer keeps the typed text. The logic is also told whether this field has the focus.
  if (m_logic.OnFieldChanged(field, text.toStdU32String(), focused, m_dialogs.Messages())) return;
  // Refused: the message has been shown; the field goes back to its last accepted text.
  const QSignalBlocker blocker(&edit);
  edit.SetText(FromLatin1Text(m_logic.FieldText(field)));
}

void PhoneBookPanel::Add() {
  m_logic.Add(m_dialogs.Messages());
  Sync();
}

void PhoneBookPanel::Modify() {
  m_logic.Modify(m_dialogs.Messages());
  Sync();
}

void PhoneBookPanel::Delete() {
  // Only the first selected row counts. With no selection the logic gets an empty row.
  const QModelIndexList selected = m_ui->list->selectionModel()->selectedRows();
  std::optional<int> row;
  if (!selected.isEmpty()) row = selected.first().row();
  m_logic.Delete(row);
  Sync();
}

void PhoneBookPanel::Load() {
  m_logic.Load(m_dialogs.Messages(), [this] {
    // mustExist false lets the user name a file that does not exist yet.
    return m_dialogs.OpenFileName(
        this, {"", std::string(pages::texts::kCsvFilter), "csv", /*mustExist=*/false});
  });
  Sync();
}

void PhoneBookPanel::Save() {
  // No Sync follows a save, so the list and the fields keep what they show.
  m_logic.Save(m_dialogs.Messages(), [this] {
    return m_dialogs.SaveFileName(this, {std::string(pages::texts::kCsvDefaultName),
                                         std::string(pages::texts::kCsvFilter), "csv", false});
  });
}

void PhoneBookPanel::SelectRow() {
  const QModelIndexList selected = m_ui->list->selectionModel()->selectedRows();
  std::optional<int> row;
  if (!selected.isEmpty()) row = selected.first().row();
  m_logic.SelectRow(row);
  // Only the fields are redrawn. ShowList would clear and reselect the row the user just clicked.
  ShowFields();
}

void PhoneBookPanel::EditCommand(pages::EditCommand command) {
  // RunEditCommand gets nullptr when no field of the panel has the focus.
  RunEditCommand(command, FocusedField());
}

CFilterEdit* PhoneBookPanel::FocusedField() const { return FocusedFieldOf(*this, m_fields); }

}  // namespace mivo::editors
