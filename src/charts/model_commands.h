#pragma once
// The model and inversion commands of the main window: split, merge, delete,
// copy and paste of layers, the inversion run over the current station or a
// range, one iteration, undo/redo, the stop command, the run and paste range
// menus, the smoothness norm, linearization, filter length and the five model
// buffer slots. The class owns the actions; the main window only places them
// in its toolbar and menus (AddToToolBar, BuildMenus) and gives the window
// whose Esc key stops a run.
//
// An inversion runs on the window thread; while it runs every action but
// Stop is disabled, the run button's text flashes and Esc sets StopRequested.

#include <QAction>
#include <QMenu>
#include <QObject>
#include <QTimer>
#include <QToolBar>
#include <functional>
#include <string>

#include "core/project_state.h"
#include "inversion/inversion_drivers.h"

class QShortcut;

class ModelCommands : public QObject {
  Q_OBJECT

 public:
  ModelCommands(po& project, QWidget* window);

  QAction* SplitLayer;
  QAction* MergeLayers;
  QAction* DeleteLayer;
  QAction* CopyModel;
  QAction* PasteModel;
  QAction* RunInversion;
  QAction* OneIteration;
  QAction* Undo;
  QAction* Redo;
  QAction* Stop;
  QAction* InversionOptions15D;
  // What the run button runs: one of Current / To end / To start / Pseudo 2D is checked.
  QAction* RunCurrent;
  QAction* RunToEnd;
  QAction* RunToStart;
  QAction* Pseudo2D;
  // Paste range.
  QAction* PasteToEnd;
  QAction* PasteToStart;
  QAction* UnfixedOnly;
  // Settings menus.
  QAction* NormL0;
  QAction* NormL1;
  QAction* NormL2;
  QAction* LinearizationEmployment;
  QAction* LinearizationWindow;
  QAction* LinearizationIterationsItem;
  std::array<QAction*, 3> FilterLengthItems;  // 100, 120, 180 points
  std::array<QAction*, 5> BufferSlots;        // "Model 1".."Model 5"

  QMenu* RunRangeMenu;
  QMenu* PasteRangeMenu;
  QMenu* InversionSettingsMenu;
  QMenu* BufferMenu;

  // Places the model toolbar's buttons.
  void AddToToolBar(QToolBar* bar);
  // Every action of the class, for disabling while a run goes on.
  std::vector<QAction*> AllActions() const;

  // Command bodies (the actions call these; tests too).
  void Run();
  void RunOneIteration();
  void RunPseudo2D();
  void Paste(int Range);             // 0 current, 1 to end, -1 to start
  void SetSmoothnessNorm(int Item);  // 0 L0, 1 L1, 2 L2
  void AskLinearizationWindow();
  void AskLinearizationIterations();
  void SetFilterLength(int Points);
  void BufferSlot(int k);
  void StoreBufferModel(int k);
  void RestoreBufferModel(int k);
  void RefreshMenus();
  // The chosen run mode in the run button's hint (and, announced, in the status bar).
  void ShowRunMode(bool Announce);
  bool Running() const { return running_; }

  // Run when the run ends (the application may update its own commands).
  std::function<void(bool running)> OnRunningChanged;

 private:
  class RunningScope;
  void SetRunning(bool on);
  // Inverts the current station through the engine; returns the run's
  // closing line for the status bar.
  std::string InvertCurrentStation();
  void ShowClosingLine(const std::string& Text);
  void CopyBackWorkingStations(bool toAll);
  po& project_;
  QWidget* window_;
  QTimer flash_;
  // Esc as Stop: live only while a run goes, so that at other times Esc
  // reaches the windows and dialogs it closes.
  QShortcut* escStop_ = nullptr;
  bool running_ = false;
  std::vector<std::pair<QAction*, bool>> enabledBefore_;
};

// The "1.5D inversion options" dialog over the Inversion15D settings.
class Tsupinvfrm;
// Shows the dialog modally and reads it back into the settings when it was
// closed with OK; Cancel leaves them as they were. With a hook the hook runs
// in place of the modal loop (tests), and accepts or rejects the dialog.
class QDialog;
void Show15DOptions(QWidget* parent, const std::function<void(QDialog&)>& Hook = {});
