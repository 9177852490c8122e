/*
 * Shows a table copy of the phone book and turns a confirmed click on a number cell into the
 * chosen() signal. ChoosePickerCell decides for each cell whether to ignore it, explain the number
 * columns or ask. While the box is open, and after OK, m_asking and m_closing make further clicks
 * do nothing. The window deletes itself on close, which FadeOut triggers at the end of its
 * animation.
 */
#include "editors/speed_dial_picker.h"

#include <QHeaderView>
#include <QPointer>
#include <QPropertyAnimation>

#include "editors/page_widgets.h"
#include "pages/editor_texts.h"
#include "pages/filter_rules.h"
#include "pages/speed_dial_page_logic.h"
#include "pages/speed_dial_texts.h"
#include "ports/message_port.h"
#include "text/eight_bit.h"
#include "ui_speed_dial_picker.h"

namespace mivo::editors {
namespace {

// Widths of the list's columns; the last one takes the rest.
constexpr std::array<int, pages::kPickerColumnCount> kColumnWidth = {150, 125, 125, 125};

}  // namespace

SpeedDialPicker::SpeedDialPicker(const pages::PhoneBookTable& book, PickerForm form,
                                 MessagePort& messages, QWidget* parent)
    : QDialog(parent),
      m_ui(std::make_unique<Ui::SpeedDialPicker>()),
      m_book(book),
      m_form(form),
      m_messages(messages) {
  m_ui->setupUi(this);
  setWindowTitle(FromView(pages::texts::kPickerTitle));
  // Closing deletes the window, so ChooseCell checks a QPointer after each call that can run a
  // nested loop.
  setAttribute(Qt::WA_DeleteOnClose);
  QTableWidget& list = *m_ui->list;
  list.setColumnCount(pages::kPickerColumnCount);
  list.setHorizontalHeaderLabels(
      {FromView(pages::texts::kPickerName), FromView(pages::texts::kPickerOffice),
       FromView(pages::texts::kPickerHome), FromView(pages::texts::kPickerCell)});
  for (int column = 0; column < pages::kPickerColumnCount; ++column) {
    list.setColumnWidth(column, kColumnWidth[static_cast<size_t>(column)]);
  }
  list.verticalHeader()->setDefaultSectionSize(list.fontMetrics().height() + 6);
  FillList();
  // Click and double-click act alike; m_asking keeps a second one from opening a second box.
  connect(&list, &QTableWidget::cellClicked, this, &SpeedDialPicker::ChooseCell);
  connect(&list, &QTableWidget::cellDoubleClicked, this, &SpeedDialPicker::ChooseCell);
}

SpeedDialPicker::~SpeedDialPicker() = default;

QTableWidget& SpeedDialPicker::List() const { return *m_ui->list; }

void SpeedDialPicker::FillList() {
  QTableWidget& list = *m_ui->list;
  list.setRowCount(m_book.Count());
  for (int row = 0; row < m_book.Count(); ++row) {
    for (int column = 0; column < pages::kPickerColumnCount; ++column) {
      // Column n shows PhoneBookField n, so the first kPickerColumnCount fields of that enum must
      // follow the header order: name, office, home, cell.
      const std::string& text = m_book.Row(row)[static_cast<pages::PhoneBookField>(column)];
      list.setItem(row, column, new QTableWidgetItem(FromLatin1Text(text)));
    }
  }
}

void SpeedDialPicker::Present() {
  if (m_form == PickerForm::kWizard) {
    show();
    return;
  }
  // Tab form: a rect of the window's size is centred on the parent window's frame, or on the
  // window's own place when there is no parent.
  QRect target(QPoint(0, 0), size());
  const QWidget* over = parentWidget() != nullptr ? parentWidget()->window() : nullptr;
  target.moveCenter(over != nullptr ? over->frameGeometry().center() : geometry().center());
  setGeometry(target);
  show();
  // Expands from the centre to the whole window.
  auto* animation = new QPropertyAnimation(this, "geometry", this);
  animation->setDuration(kAnimationMs);
  // The window grows from a 1x1 rect at the centre to the full rect, and the animation deletes
  // itself when it stops.
  animation->setStartValue(QRect(target.center(), QSize(1, 1)));
  animation->setEndValue(target);
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void SpeedDialPicker::ChooseCell(int row, int column) {
  // Ignored while the box is open or once a number has been taken.
  if (m_asking || m_closing) return;
  const pages::PickerChoice choice = pages::ChoosePickerCell(m_book, row, column);
  switch (choice.action) {
    case pages::PickerChoice::Action::kNothing:
      return;
    case pages::PickerChoice::Action::kNotANumber:
      m_messages.MessageBox(pages::texts::kPickerNumberColumns, {}, MessageIcon::kNone);
      return;
    case pages::PickerChoice::Action::kAsk:
      break;
  }
  // Name and number are 8-bit Latin-1 and are turned into UTF-8 for the formatted question.
  const std::string question =
      pages::texts::Format(pages::texts::kPickerConfirm, text::Utf8FromLatin1(choice.name).c_str(),
                           text::Utf8FromLatin1(choice.number).c_str());
  // The box runs a nested loop: the window may be closed meanwhile, and further clicks
  // wait for the answer.
  QPointer<SpeedDialPicker> guard(this);
  m_asking = true;
  const MessageAnswer answer =
      m_messages.Ask(question, kWarningCaption, MessageIcon::kWarning, MessageButtons::kOkCancel);
  // The window was deleted while the box was open, so no member may be touched.
  if (guard == nullptr) return;
  m_asking = false;
  if (m_closing || answer != MessageAnswer::kOk) return;
  // Set before emitting, so any clicks handled while the receivers work are ignored.
  m_closing = true;
  emit chosen(row, column, choice.number);
  // A receiver may have closed, and so deleted, the window during the emit.
  if (guard != nullptr) FadeOut();
}

void SpeedDialPicker::FadeOut() {
  auto* animation = new QPropertyAnimation(this, "windowOpacity", this);
  animation->setDuration(kAnimationMs);
  animation->setStartValue(1.0);
  animation->setEndValue(0.0);
  // The close at the end deletes the window through WA_DeleteOnClose.
  connect(animation, &QPropertyAnimation::finished, this, &QWidget::close);
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

}  // namespace mivo::editors
