#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <map>

#include "app/command_registry.h"
#include "app/mivo_object_id.h"
#include "operations/operation_hooks.h"

class QAction;
class QLabel;
class QMenu;
class QToolBar;

namespace mivo::app {

class CChildFrame;
class CClientFrame;
class CLineStatusPane;
class AppServices;
class CMivoFormView;

// What only the application does for its main window: the start-up sequence and closing
// the link at exit.
class MainFrameHost {
 public:
  virtual ~MainFrameHost() = default;
  // The start-up sequence's steps (admin store, the two standing windows, the link, the
  // first Login); false when it failed and the program is to close.
  virtual bool RunStartupSequence() = 0;
  virtual void CloseLink() = 0;
};

// The main window: menus, toolbar and status bar built from the command table, every
// command's handler and enabling rules (RegisterCommands), the MDI client area with its
// background, the child windows, the clock (timer 16) and the exit prompts. It listens to
// the link for its states, which enable and disable the commands. GUI thread only.
class CMainFrame : public QMainWindow, private operations::OperationHooks {
  Q_OBJECT

 public:
  static constexpr int kClockTimer = 16;
  static constexpr int kClockPeriodMs = 1000;

  CMainFrame(AppServices& app, MainFrameHost& host);
  ~CMainFrame() override;

  QAction* Action(int commandId) const;
  // Runs a command as its menu entry would (disabled commands included: the caller
  // decides).
  void ExecuteCommand(int commandId);
  // Every command's handler and enabling rules.
  const CommandRegistry& Commands() const { return m_commands; }

  CClientFrame& Client() const { return *m_client; }
  // The status bar pane that hosts the progress bar of imports and exports.
  QWidget* ProgressPane() const { return m_progressPane; }
  int StartupDone() const { return m_startupDone; }

  // Opens the child window of the command with that identity, or restores and
  // activates the one that is open. nullptr after "No frame defined: Menu ID = %i" or
  // "No view defined: %s ID= %i".
  CMivoFormView* OpenWindow(const CMivoObjectID& id, int commandId);
  // The view of the active child window, or nullptr.
  CMivoFormView* ActiveView() const;

  // Sets every command's enabled and checked state from its rules.
  void UpdateCommandUi();
  // Repaints the link state and shows in the blank pane what the program waits for from
  // the phone (a late answer, the mode answer, a firmware image in boot code mode).
  void RedrawStatusBar();
  // The text of the clock pane, refreshed by timer 16.
  QString ClockText() const;

  // Puts the path at the top of the recent files (at most four), in the profile too.
  void AddRecentFile(const QString& path);

  // The start-up sequence (command 9999), posted by the application once the window
  // shows.
  void OnStartup();

 signals:
  // The start-up sequence has run to its end (the start-up-done flag is set).
  void StartupFinished();

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // OperationHooks: a link state change refreshes the commands.
  void OnPhoneReply(const PhoneReply&) override {}
  void OnTftpEvent(TransferKind) override {}
  void OnLinkStateChanged(link::PhoneLinkState) override { UpdateCommandUi(); }
  void OnTimer(int) override {}

  void CreateActions();
  void CreateMenus();
  void CreateToolBar();
  void CreateStatusBar();
  // The one place where a command gets its handler and its enabled and checked rules.
  void RegisterCommands();
  // After start-up, with a phone preference window active: Save, Save As, Cut, Copy and
  // Paste work on it.
  bool DocumentActive() const;
  // The window of that command is open and not hidden (the View menu's check mark).
  bool WindowShown(int commandId) const;
  void ShowWaitPrompt();
  void UpdateRecentFileActions();
  // The open windows, listed below Cascade and Tile.
  void UpdateWindowMenu();
  void OnTimerClock();
  void ToggleWindow(int commandId);
  void OnUploadFirmware();
  void OnAbout();
  // The exit prompts: the log history, then each new or modified preference window. False
  // when the program is to keep running.
  bool QueryClose();
  bool SaveLogHistory();

  AppServices& m_app;
  MainFrameHost& m_host;
  // Places a new phone preference window one title bar's height down and right of the
  // newest one in sight, as a cascade does.
  void PlaceCascaded(CChildFrame& frame);

  CClientFrame* m_client;
  CommandRegistry m_commands;
  std::map<int, QAction*> m_actions;
  QToolBar* m_toolBar = nullptr;
  CLineStatusPane* m_lineStatus = nullptr;
  QWidget* m_progressPane = nullptr;
  QLabel* m_messagePane = nullptr;
  QString m_waitPrompt;  // shown in the blank pane while no command tip is
  QLabel* m_clockPane = nullptr;
  QMenu* m_fileMenu = nullptr;
  QAction* m_recentSeparator = nullptr;
  QMenu* m_windowMenu = nullptr;
  std::vector<QAction*> m_windowActions;
  std::vector<QAction*> m_recentActions;
  QTimer m_clock;
  int m_startupDone = 0;
  bool m_closing = false;
};

}  // namespace mivo::app
