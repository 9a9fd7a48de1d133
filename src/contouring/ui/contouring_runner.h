#pragma once

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "contouring/contouring_scripts.h"

class QCheckBox;
class QSpinBox;
class QTableWidget;

// Starting the contouring program's script runner. The runner is whatever
// program the setting "spath" names; it is started with an argument list
// ("-x" and the script's path), never through a shell, and not waited for.
class ContouringRunner {
 public:
  virtual ~ContouringRunner() = default;
  virtual bool Start(const std::string& program, const std::vector<std::string>& arguments);
};
ContouringRunner& CurrentContouringRunner();
// Installs a runner (nullptr restores the default); the caller keeps it.
void InstallContouringRunner(ContouringRunner* runner);

// The folder of one export's files, ending with '/': asked of the user
// (AskContouringFolder, by default a folder dialog starting at the folder
// chosen last); empty when the user cancels.
std::string ChooseContouringFolder(QWidget* parent);
extern std::function<std::string(QWidget* parent, const std::string& start)> AskContouringFolder;

// The runner of the setting is asked for when it does not exist: the user is
// told "Surfer not found !" and where the files are, and asked for the runner
// (AskScriptRunner, by default a file dialog); a chosen file becomes the
// setting. True when the runner of the setting exists.
bool EnsureScriptRunner(QWidget* parent, const std::string& folder);
extern std::function<std::string(QWidget* parent)> AskScriptRunner;

// Writes the script as folder + "tmp.bas" and, when the runner is known (or
// chosen now), starts it with the script. False with a message when the
// script cannot be written or the runner not started; the files stay either way.
bool RunContouringScript(QWidget* parent, const std::string& folder, const std::vector<std::string>& lines);

// The plan map to the contouring program: in a folder the user chooses,
// writeFiles writes "tmp.lvl", "tmp.dat" and "tmp.bln" (false to stop), then
// the script is written and run. False when nothing could be handed over.
bool ExportPlanMapToContouring(QWidget* parent, const PlanMapLevels& map,
                               const std::function<bool(const std::string& folder)>& writeFiles);

// The slice dialog of the 3D window: grid size, slice count, the levels and
// the kind of result. Kept between uses.
class Tsrffrm : public QDialog {
  Q_OBJECT
 public:
  explicit Tsrffrm(QWidget* parent = nullptr);
  QSpinBox* SpinEdit1;  // "X grid number"
  QSpinBox* SpinEdit2;  // "Y grid number"
  QSpinBox* SpinEdit3;  // "XY slice number"
  QTableWidget* AdvStringGrid1;
  QCheckBox* CheckBox1;  // "3D"
  std::vector<double> Depths;
  double SliceDepthMin = 0, SliceDepthMax = 0;
  void FillDefaultDepths(int n);
  // "Build": the acceptable levels of the table into Depths, then OK.
  void Button1Click();
  // Tests answer the dialog here; returns the result code.
  static std::function<int(Tsrffrm&)> ModalRun;
  int Run();
};

// The 3D window's slice export: the dialog, then the fence or the separate
// slices through the script runner. depthMode selects the caption. The
// SliceExport's Depths, NumCols and NumRows come from the dialog.
bool ExportSlicesToContouring(QWidget* parent, Tsrffrm& dialog, bool depthMode, SliceExport in);
