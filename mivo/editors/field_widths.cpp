/*
 * Sizes a form's fields in characters rather than pixels: FieldWidthFor turns a character count
 * into a width measured from QLineEdit's own hint, and FitFieldWidths applies it to every list,
 * read-only text field, aligned widget and label grid below the form.
 */
#include "editors/field_widths.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>

#include "editors/filter_edit.h"
#include "editors/ip_address_edit.h"
#include "pages/filter_fields.h"

namespace mivo::editors {

// Example: hint 150 px and 'x' 7 px give 150 + (40 - 17) * 7 = 311 px for 40 characters; fewer
// than 17 characters give less than the hint.
int FieldWidthFor(const QLineEdit& field, int characters) {
  // QLineEdit's own hint is 17 'x' wide plus its frame and margins.
  const int x = field.fontMetrics().horizontalAdvance(QLatin1Char('x'));
  return field.sizeHint().width() + (characters - 17) * x;
}

void LimitFieldWidth(QLineEdit& field, int characters) {
  field.setMaximumWidth(FieldWidthFor(field, characters));
}

bool AlignLeft(QLayout& layout, QWidget& widget) {
  // setAlignment is false when the widget is not a direct item here, so the search goes into
  // nested layouts and stops at the first that holds it.
  if (layout.setAlignment(&widget, Qt::AlignLeft | Qt::AlignVCenter)) return true;
  for (int i = 0; i < layout.count(); ++i) {
    if (QLayout* inner = layout.itemAt(i)->layout(); inner != nullptr && AlignLeft(*inner, widget))
      return true;
  }
  return false;
}

void FitFieldWidths(QWidget& form) {
  for (QComboBox* list : form.findChildren<QComboBox*>()) {
    list->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Fixed horizontally, so the list keeps its content width; the vertical policy stays as it
    // was.
    list->setSizePolicy(QSizePolicy::Fixed, list->sizePolicy().verticalPolicy());
  }
  for (QLineEdit* field : form.findChildren<QLineEdit*>()) {
    // CFilterEdit is left out because it sizes itself from its maximum length.
    if (field->isReadOnly() && qobject_cast<CFilterEdit*>(field) == nullptr) {
      field->setMinimumWidth(FieldWidthFor(*field, kShownTextMinimum));
      LimitFieldWidth(*field, kShownTextWidth);
    }
  }
  for (QWidget* field : form.findChildren<QWidget*>()) {
    const bool sized = qobject_cast<QComboBox*>(field) || qobject_cast<QLineEdit*>(field) ||
                       qobject_cast<CIpAddressEdit*>(field);
    // Widgets whose parent has no layout are skipped.
    QLayout* layout = field->parentWidget() ? field->parentWidget()->layout() : nullptr;
    if (sized && layout != nullptr) AlignLeft(*layout, *field);
  }
  // A grid of labels and fields; a grid of group boxes still fills the form.
  for (QGridLayout* grid : form.findChildren<QGridLayout*>()) {
    bool stretched = false;
    for (int column = 0; column < grid->columnCount(); ++column)
      stretched = stretched || grid->columnStretch(column) > 0;
    bool labelled = false;
    for (int i = 0; i < grid->count(); ++i)
      labelled = labelled || qobject_cast<QLabel*>(grid->itemAt(i)->widget()) != nullptr;
    // A stretch on the index columnCount() adds an empty last column that takes the spare width;
    // grids with a stretched column or no label are left alone.
    if (labelled && !stretched) grid->setColumnStretch(grid->columnCount(), 1);
  }
}

void SizeAsWepKeyField(CFilterEdit& edit) {
  edit.SetWidthCharacters(pages::kWepKey128Length);
  // Sixteen pixels beyond the asterisks leave room for the frame and margins.
  edit.setMinimumWidth(
      edit.fontMetrics().horizontalAdvance(QString(pages::kWepKey128Length, QLatin1Char('*'))) +
      16);
}

}  // namespace mivo::editors
