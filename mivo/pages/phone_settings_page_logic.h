#pragma once

#include <array>
#include <string>
#include <string_view>

#include "pages/field_check.h"
#include "pages/filter_fields.h"
#include "pages/ring_list.h"
#include "pages/ring_tone_list.h"
#include "ports/message_port.h"

namespace mivo {
class PhoneSettings;
}

namespace mivo::pages {

// The filtered fields of the "Phone Settings" tab.
enum class PhoneSettingsField {
  kGreeting,     // DispGreetingMsg
  kWelcome,      // DispWelcomeMsg
  kVdpTtl,       // VDPTTL, decimal
  kVdpInterval,  // VDPtransmitInterval, decimal
  kRingListPath  // LocalRingListFilename
};
inline constexpr int kPhoneSettingsFieldCount = 5;

// The field's filter, change check and label.
FieldFilterSpec PhoneSettingsFieldSettings(PhoneSettingsField field);
// The setting row a field edits.
int PhoneSettingsFieldRow(PhoneSettingsField field);

// The logic of the "Phone Settings" tab below its widget: the working values of the
// PhoneOptions group, written as soon as a control changes, the ring tone list of the
// window and the window's ring list. The widget passes the user's actions in and shows
// FieldText, RingTones, CurrentRingTone and the choices' working values afterwards. Calls
// that take a MessagePort may show modal boxes. GUI thread only.
class PhoneSettingsPageLogic {
 public:
  explicit PhoneSettingsPageLogic(PhoneSettings& settings);

  // The settings last imported from the phone, whose RingToneName stands in when the
  // current tone is in no list; may stay unset (nullptr).
  void SetApplicationSettings(const PhoneSettings* application) { m_application = application; }
  const PhoneSettings* ApplicationSettings() const { return m_application; }

  // Refresh from the document: the fields take the working values; the ring tone list is
  // filled again (reading the ring list file named by LocalRingListFilename) with the
  // current tone selected and applied. Ring tone settings that held no change before are
  // taken as committed in the form the list gives them, so that opening a file shows no
  // change.
  void RefreshFromDocument(MessagePort& messages);

  // What a field shows: the phone's 8-bit text (Latin-1) for the messages, the decimal
  // value for the VDP numbers, and the path bytes (UTF-8) for the ring list path.
  std::string FieldText(PhoneSettingsField field) const;

  // The text of a field changed. With the focus in the field its change check runs: false
  // means the change was refused (the message has been shown) and the widget sets the field
  // back to FieldText(field). Otherwise the text is taken into the field's setting (the
  // numbers as their decimal value; the ring list path only when it differs, without
  // reading the file).
  bool OnFieldChanged(PhoneSettingsField field, std::u32string_view text, bool focused,
                      MessagePort& messages);

  // A choice control changed: writes its value (VDP 0/1, RingToneOutput, SoftKey_Idle,
  // Softkey_CallUp, KeypadLockType, BackLightType) into `row`.
  void SetChoice(int row, int value);

  // The user chose `position` of the "Ring Tone :" list: applied with the path field's
  // text; CurrentRingTone() shows the result.
  void ChooseRingTone(int position);
  // The user chose a ring list file with "...": Set ring list path (reads the file, may show
  // a message); the path field shows FieldText(kRingListPath) afterwards.
  void ChooseRingListFile(const std::string& path, MessagePort& messages);

  const RingToneChoice& RingTones() const { return m_ringTones; }
  const std::string& CurrentRingTone() const { return m_display; }
  // The window's ring list, which the wizard's ring tone page reads into too.
  RingList& Ring() { return m_ringList; }

  // Apply: the checks of the phone settings on the working values; when they pass the
  // PhoneOptions group is committed. False after a check showed its message.
  bool StoreIntoDocument(MessagePort& messages);
  // A setting of the tab (RingToneFile excepted) differs between working and committed value.
  bool HasChanges() const;

 private:
  FieldCheck& Check(PhoneSettingsField field);
  void TakeFieldText(PhoneSettingsField field, std::u32string_view text);

  PhoneSettings& m_settings;
  const PhoneSettings* m_application = nullptr;
  std::array<FieldCheck, kPhoneSettingsFieldCount> m_checks;
  RingList m_ringList;
  RingToneChoice m_ringTones;
  std::string m_display;
  std::string m_pathText;  // the ring list path field's text
};

// The configuration wizard's VDP page: a number typed above its maximum (65535 for the
// transmit interval, 255 for the time to live) becomes the maximum. Returns the text the
// field then shows (`text` when it is within).
std::u32string ClampedNumberText(std::u32string_view text, int maximum);

}  // namespace mivo::pages
