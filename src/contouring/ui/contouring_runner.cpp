/*
 * Turns a finished plan map or a set of depth slices into files in a folder the user picks and
 * passes the resulting script to a detached process. Both exports take the same path: check the
 * input, ask for the folder, let callbacks or script builders produce the data, then write and
 * start the script. The folder chosen last, the installed runner and the runner's path outlive a
 * single export, so later exports start from them. The folder and runner questions and the
 * dialog's modal run go through replaceable functions, so the flow can be driven without a user.
 */
#include "contouring/ui/contouring_runner.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <algorithm>

#include "core/atomic_file.h"
#include "core/number_text.h"
#include "core/prompt.h"
#include "core/settings.h"

namespace {
// Used whenever gRunner is null, so CurrentContouringRunner can return a reference in every case.
ContouringRunner gDefaultRunner;
ContouringRunner* gRunner = nullptr;

// A folder at the path does not count: only an existing file can be started.
bool RunnerExists() {
  if (ScripterPath.empty()) return false;
  const QFileInfo info(QString::fromStdString(ScripterPath));
  return info.exists() && info.isFile();
}
}  // namespace

// Each argument stays its own list entry, so a script path with spaces needs no quoting here. The
// result tells only whether the process started, not whether the script succeeded.
bool ContouringRunner::Start(const std::string& program, const std::vector<std::string>& arguments) {
  QStringList args;
  for (const std::string& a : arguments) args << QString::fromStdString(a);
  return QProcess::startDetached(QString::fromStdString(program), args);
}

ContouringRunner& CurrentContouringRunner() { return gRunner ? *gRunner : gDefaultRunner; }
void InstallContouringRunner(ContouringRunner* runner) { gRunner = runner; }

namespace {
// The folder of the last export (kept while the program runs).
std::string gLastFolder;

// An empty folder stays empty instead of becoming "/", and an ending slash is not doubled:
// "C:/maps" and "C:/maps/" both give "C:/maps/".
std::string WithSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}
}  // namespace

std::function<std::string(QWidget* parent, const std::string& start)> AskContouringFolder =
    [](QWidget* parent, const std::string& start) {
      return QFileDialog::getExistingDirectory(parent, "Folder for the contouring files",
                                               QString::fromStdString(start))
          .toStdString();
    };

// An unset AskContouringFolder counts as a cancel. The answer is remembered only after the folder
// check, so a wrong one does not replace the last good start folder.
std::string ChooseContouringFolder(QWidget* parent) {
  const std::string start = gLastFolder.empty() ? QDir::homePath().toStdString() : gLastFolder;
  const std::string chosen = AskContouringFolder ? AskContouringFolder(parent, start) : std::string();
  if (chosen.empty()) return {};
  if (!QFileInfo(QString::fromStdString(chosen)).isDir()) {
    CurrentPrompt().ShowMessage("The folder " + chosen + " does not exist.");
    return {};
  }
  gLastFolder = chosen;
  return WithSlash(chosen);
}

std::function<std::string(QWidget* parent)> AskScriptRunner = [](QWidget* parent) {
  return QFileDialog::getOpenFileName(parent, "Surfer scripter", QString(), "Surfer scripter (Scripter.exe *)")
      .toStdString();
};

bool EnsureScriptRunner(QWidget* parent, const std::string& folder) {
  if (RunnerExists()) return true;
  CurrentPrompt().ShowMessage("Surfer not found !\nThe contouring files and their script tmp.bas are in " + folder);
  const std::string chosen = AskScriptRunner ? AskScriptRunner(parent) : std::string();
  if (!chosen.empty()) ScripterPath = chosen;
  // Checked again because the user may have cancelled or named something that is not a file.
  return RunnerExists();
}

// The script is written before the runner is looked for, since the message in EnsureScriptRunner
// tells the user that tmp.bas is already in the folder.
bool RunContouringScript(QWidget* parent, const std::string& folder, const std::vector<std::string>& lines) {
  const std::string script = folder + "tmp.bas";
  std::string message;
  if (!WriteFileAtomically(script, ScriptText(lines), &message)) {
    CurrentPrompt().ShowMessage("Cannot write " + script + ": " + message);
    return false;
  }
  // Without a runner the files are the result: the user was told where.
  if (!EnsureScriptRunner(parent, folder)) return true;
  if (!CurrentContouringRunner().Start(ScripterPath, {"-x", script})) {
    CurrentPrompt().ShowMessage("Cannot start " + ScripterPath + "\nThe contouring files are in " + folder);
    return false;
  }
  return true;
}

bool ExportPlanMapToContouring(QWidget* parent, const PlanMapLevels& map,
                               const std::function<bool(const std::string& folder)>& writeFiles) {
  // Tested before any question is asked, because PlanMapScript gives no lines for a map without
  // levels.
  if (map.Levels.empty() || map.FillColors.empty()) {
    CurrentPrompt().ShowMessage("The map has no levels to draw.");
    return false;
  }
  const std::string folder = ChooseContouringFolder(parent);
  if (folder.empty()) return false;
  if (writeFiles && !writeFiles(folder)) return false;
  return RunContouringScript(parent, folder, PlanMapScript(folder, map));
}

// ---- the slice dialog ----

std::function<int(Tsrffrm&)> Tsrffrm::ModalRun;

// The table starts without rows: the slice range is still 0..0 here, so ExportSlicesToContouring
// fills it just before the dialog runs.
Tsrffrm::Tsrffrm(QWidget* parent) : QDialog(parent, Qt::Tool) {
  setObjectName("srffrm");
  auto* grid = new QGridLayout(this);
  auto spin = [&](const char* name, const char* label, const char* hint, int lo, int hi, int value, int row) {
    auto* s = new QSpinBox;
    s->setObjectName(name);
    s->setRange(lo, hi);
    s->setValue(value);
    s->setToolTip(hint);
    grid->addWidget(new QLabel(label), row, 0);
    grid->addWidget(s, row, 1);
    return s;
  };
  SpinEdit1 = spin("SpinEdit1", "X grid number", "Grid dimension in X direction", 10, 10000, 100, 0);
  SpinEdit2 = spin("SpinEdit2", "Y grid number", "Grid dimension in Y direction", 10, 10000, 100, 1);
  SpinEdit3 = spin("SpinEdit3", "XY slice number", "Number of slices to plot", 1, 6, 3, 2);
  AdvStringGrid1 = new QTableWidget(0, 2);
  AdvStringGrid1->setObjectName("AdvStringGrid1");
  AdvStringGrid1->setHorizontalHeaderLabels({"# slice", "Depth"});
  AdvStringGrid1->verticalHeader()->hide();
  AdvStringGrid1->setToolTip("Depth of sleces can be edited here");
  grid->addWidget(AdvStringGrid1, 3, 0, 1, 2);
  CheckBox1 = new QCheckBox("3D");
  CheckBox1->setObjectName("CheckBox1");
  CheckBox1->setChecked(true);
  CheckBox1->setToolTip("Check on for 3D fence from slices\r\nCheck off for separate slices on one sheet  ");
  grid->addWidget(CheckBox1, 4, 0);
  auto* build = new QPushButton("Build");
  build->setObjectName("Button1");
  build->setToolTip("Plot in surfer directly");
  grid->addWidget(build, 4, 1);
  connect(build, &QPushButton::clicked, this, [this] { Button1Click(); });
  // Connected after the spin box has its starting value, so construction does not fill the table.
  // Later, each change of the count replaces the whole table, typed depths included.
  connect(SpinEdit3, &QSpinBox::valueChanged, this, [this](int n) { FillDefaultDepths(n); });
}

// SliceDepthMin and SliceDepthMax must be set before this call. The table takes ownership of the
// items and deletes those they replace.
void Tsrffrm::FillDefaultDepths(int n) {
  Depths = DefaultSliceDepths(SliceDepthMin, SliceDepthMax, n);
  AdvStringGrid1->setRowCount(n);
  for (int i = 0; i < n; ++i) {
    auto* number = new QTableWidgetItem(QString::number(i));
    number->setFlags(number->flags() & ~Qt::ItemIsEditable);
    auto* depth = new QTableWidgetItem(QString::fromStdString(FloatToStrFixed(Depths[i], 0, true)));
    for (QTableWidgetItem* item : {number, depth}) item->setTextAlignment(Qt::AlignCenter);
    AdvStringGrid1->setItem(i, 0, number);
    AdvStringGrid1->setItem(i, 1, depth);
  }
}

void Tsrffrm::Button1Click() {
  std::vector<std::string> cells;
  for (int r = 0; r < AdvStringGrid1->rowCount(); ++r) {
    const QTableWidgetItem* item = AdvStringGrid1->item(r, 1);
    // A cell without an item becomes empty text, which AcceptedSliceDepths drops as not a number.
    cells.push_back(item ? item->text().toStdString() : std::string());
  }
  // Depths may end up shorter than the table: three rows with "abc" in one leave at most two
  // levels. The dialog still closes as accepted, and the caller checks for an empty list.
  Depths = AcceptedSliceDepths(cells, SliceDepthMin, SliceDepthMax);
  accept();
}

int Tsrffrm::Run() { return ModalRun ? ModalRun(*this) : exec(); }

bool ExportSlicesToContouring(QWidget* parent, Tsrffrm& dialog, bool depthMode, SliceExport in) {
  dialog.setWindowTitle(depthMode ? "Depths from surface" : "Absolute depths ");
  // Refilled on every export because the range may have changed since the dialog was last used;
  // the slice count itself is kept.
  dialog.FillDefaultDepths(dialog.SpinEdit3->value());
  if (dialog.Run() != QDialog::Accepted || dialog.Depths.empty()) return false;
  std::vector<double> depths = dialog.Depths;
  const bool fence = dialog.CheckBox1->isChecked();
  // The fence stacks its deepest slice first, the sheet shows its shallowest first.
  if ((depthMode && fence) || (!depthMode && !fence)) std::reverse(depths.begin(), depths.end());
  if (in.SectionRows < 2) return false;
  in.Folder = ChooseContouringFolder(parent);
  if (in.Folder.empty()) return false;
  in.Depths = depths;
  in.NumCols = dialog.SpinEdit1->value();
  in.NumRows = dialog.SpinEdit2->value();
  std::vector<std::string> lines;
  // The builders need the folder, depths and grid size set above. When one fails, no script is
  // written and no runner is started.
  if (!(fence ? FenceScript(in, lines) : SlicesScript(in, lines))) return false;
  return RunContouringScript(parent, in.Folder, lines);
}
