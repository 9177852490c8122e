#pragma once

#include <memory>
#include <string>

#include "editors/wizard_page.h"
#include "pages/ring_tone_list.h"

namespace Ui {
class WizardRingTonePage;
}

class QComboBox;

namespace mivo::editors {

class CFilterEdit;
class CPreferencePages;
class PageDialogs;

// The configuration wizard's ring tone page (121). The first time it is shown it copies the
// Phone Settings tab's ring tone list, selection and ring list path; afterwards it keeps its
// own. "Output :" writes RingToneOutput at once; every change of the path (typed or chosen
// with "...") reads the ring list into the window's list and sets the window's ring tone
// settings as the tab's "..." does; choosing a tone only changes the page's current tone and
// file. Store writes RingToneName, LocalRingListFilename and RingToneIndex (at most 3).
// GUI thread only; path changes may open modal boxes, "..." a file dialog.
class WizardRingTonePage final : public CWizardPage {
  Q_OBJECT

 public:
  WizardRingTonePage(CPreferencePages& window, PageDialogs& dialogs, QWidget* parent = nullptr);
  ~WizardRingTonePage() override;

  void PreparePage() override;
  bool StorePage(bool final) override;

  CFilterEdit& PathField() const;
  QComboBox& RingToneList() const;
  QComboBox& OutputList() const;
  QString CurrentRingTone() const;
  // The path of the chosen tone's file (empty for the built-in tones).
  const std::string& FilePath() const { return m_filePath; }

  // "...": a file dialog for an existing ring list file.
  void BrowseRingList();

 private:
  void OnPathChanged();
  void OnRingToneChosen(int position);
  void ShowRingTones();
  void ShowOutput();

  CPreferencePages& m_window;
  PageDialogs& m_dialogs;
  std::unique_ptr<Ui::WizardRingTonePage> m_ui;
  pages::RingToneChoice m_ringTones;
  std::string m_display;
  std::string m_filePath;
  bool m_copied = false;
};

}  // namespace mivo::editors
