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

// The folder of one export's files, ending with '/'; empty when there is none.
std::string ContouringFolder();

// True when the script runner of the setting exists. Otherwise the user is
// told "Surfer not found !" and asked for the runner (AskRunner, by default a
// file dialog); a chosen file becomes the setting.
bool EnsureScriptRunner(QWidget* parent);
extern std::function<std::string(QWidget* parent)> AskScriptRunner;

// Writes the script as folder + "tmp.bas" and starts the runner with it.
// False with a message when the file cannot be written or the runner not
// started.
bool RunContouringScript(const std::string& folder, const std::vector<std::string>& lines);

// The plan map to the contouring program: writeFiles writes folder +
// "tmp.lvl", "tmp.dat" and "tmp.bln" (false to stop), then the script runs.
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
