#pragma once

class QLayout;
class QLineEdit;
class QWidget;

// How wide the fields of a form are: readable in a window of 1024x768, never stretched
// across a maximised one. Filtered fields size themselves from their maximum length
// (CFilterEdit) and address fields from their octets; these helpers size the rest. GUI
// thread only.
namespace mivo::editors {

class CFilterEdit;

// Characters a field that only shows a text keeps in sight: at least its usual values (a
// MAC address, an automatic profile with its SSID), at most its longest (a network
// profile's name and SSID together).
inline constexpr int kShownTextMinimum = 20;
inline constexpr int kShownTextWidth = 40;

// The width of `field` when it shows `characters` characters.
int FieldWidthFor(const QLineEdit& field, int characters);

// Caps `field` at the width that shows `characters` characters.
void LimitFieldWidth(QLineEdit& field, int characters);

// Puts `widget` at the left of the room `layout` (or a layout inside it) gives it, where it
// stands when the room is wider than the widget may grow. False when no layout holds it.
bool AlignLeft(QLayout& layout, QWidget& widget);

// The lists of a form as wide as their longest entry and never stretched (a list of "1 mW"
// to "100 mW" has no use for half a screen), and its fields that only show a text between
// kShownTextMinimum and kShownTextWidth characters wide. Each field that may not fill its
// room stands at its left, and the room a grid of labels and fields has to spare goes to
// its right, not between a label and its field. Call once the form's lists are filled from its form
// file.
void FitFieldWidths(QWidget& form);

// A WEP key field: sized for a 128-bit key whatever its encryption, the asterisks of one
// always in sight.
void SizeAsWepKeyField(CFilterEdit& edit);

}  // namespace mivo::editors
