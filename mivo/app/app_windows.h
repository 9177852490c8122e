#pragma once

#include <string>
#include <string_view>

class QWidget;

namespace mivo::app {

class CMivoDoc;
class CPhonePreference;
class ViewRegistry;

// The main window, the document and the file commands as the program's windows reach
// them. GUI thread only; the file commands may open dialogs.
class AppWindows {
 public:
  virtual ~AppWindows() = default;

  // The document every window's view is attached to.
  virtual CMivoDoc& Document() = 0;
  virtual const ViewRegistry& Registry() const = 0;
  // The main window: the parent of dialogs (nullptr before it exists), the status bar
  // pane of the progress bars, the enabled state of the commands.
  virtual QWidget* MainWindow() const = 0;
  virtual QWidget* ProgressPane() const = 0;
  virtual void UpdateCommandUi() = 0;
  // The phone preference window that is the active child window, or nullptr.
  virtual CPhonePreference* ActiveDocument() const = 0;
  // Puts a saved or opened file at the top of the recent files.
  virtual void AddRecentFile(const std::string& path) = 0;
  // The file commands New and Open, and Open without the dialog (recent files): limit,
  // check, window, load.
  virtual void OnFileNew() = 0;
  virtual void OnFileOpen() = 0;
  virtual void OpenDocumentFile(const std::string& path) = 0;
  // New with the document named `path` (marked new, as New marks it); nullptr when the
  // window limit was reached (after its message).
  virtual CPhonePreference* NewDocument(const std::string& path) = 0;
  // The first free "<stem>.txt", then "<stem> (2).txt", ... in the user's documents folder
  // (or home folder), whatever the program folder.
  virtual std::string DocumentName(std::string_view stem) const = 0;
};

}  // namespace mivo::app
