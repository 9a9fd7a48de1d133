#include "app/geology_commands.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMainWindow>
#include <QStatusBar>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>

#include "app/dialog_fit.h"
#include "app/main_window.h"
#include "charts/model_chart.h"
#include "core/borehole_records.h"
#include "core/file_types.h"
#include "core/project_state.h"
#include "core/prompt.h"
#include "core/services.h"
#include "core/text_lines.h"
#include "editors/borehole_file.h"
#include "editors/borehole_list_file.h"
#include "editors/borehole_projection.h"
#include "editors/ui/borehole_editor.h"
#include "editors/ui/geological_editor.h"
#include "sections/ui/model_section.h"

namespace {

// The "Parameters" window of a MOD1D file that holds several parameters.
int ChooseParameter(const arofstrM& offered) {
  QDialog d;
  d.setWindowTitle("Parameters");
  d.resize(200, 150);
  auto* layout = new QVBoxLayout(&d);
  auto* list = new QComboBox(&d);
  for (const std::string& p : offered) list->addItem(QString::fromStdString(p));
  layout->addWidget(list);
  auto* ok = new QDialogButtonBox(QDialogButtonBox::Ok, &d);
  layout->addWidget(ok);
  QObject::connect(ok, &QDialogButtonBox::accepted, &d, &QDialog::accept);
  d.exec();
  return list->currentIndex();
}

void RedrawBoreholes() {
  if (TModelSection* s = Project.ModelSection) {
    s->PlaceBoreholes();
    s->update();
  }
  // The station charts' borehole columns follow at their next paint.
  for (QWidget* w : QApplication::allWidgets())
    if (auto* chart = qobject_cast<TModelChart*>(w)) chart->update();
}

// The boreholes as the editor left them, field by field (run-time fields aside).
bool SameBoreholes(const arcar& a, const arcar& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const carotagedata &p = a[i], &q = b[i];
    if (p.Kind != q.Kind || p.Position != q.Position || p.Caption != q.Caption || p.Angle != q.Angle ||
        p.GraphWidth != q.GraphWidth || p.LineIndex != q.LineIndex || p.X != q.X || p.Y != q.Y ||
        p.Depth != q.Depth || p.Thickness != q.Thickness || p.LayerColor != q.LayerColor ||
        p.LayerPattern != q.LayerPattern || p.LayerText != q.LayerText || p.LogPoints != q.LogPoints ||
        p.CurveColor != q.CurveColor || p.Norming != q.Norming || p.DataIndex != q.DataIndex ||
        p.LogScale != q.LogScale)
      return false;
  }
  return true;
}

bool HasCrtExtension(const std::string& name) {
  return name.size() > 4 && LowerText(name.substr(name.size() - 4)) == ".crt";
}

// Writes the edited boreholes (editor form) where the project will look for
// them and tells the user where that is.
void KeepEditedBoreholes(arcar& edited, QWidget* parent) {
  const std::string target = HasCrtExtension(BoreholeFileName) ? BoreholeFileName : EditedBoreholesFile();
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(target).parent_path(), ec);
  std::string error;
  BoreholeFileName = target;
  if (!SaveBoreholeFile(target, edited, &error)) {
    CurrentPrompt().ShowMessage("The boreholes could not be saved: " + error);
    return;
  }
  if (auto* w = qobject_cast<QMainWindow*>(parent))
    w->statusBar()->showMessage(QString("Boreholes saved to %1").arg(QString::fromStdString(target)), 15000);
}

}  // namespace

std::string EditedBoreholesFile() { return UserDataFolder() + "/qorvtem1d/boreholes.crt"; }

bool LoadBoreholeData(const std::string& fileName, std::string* error) {
  bool ok;
  if (LowerText(fileName).find("mod1d") != std::string::npos)
    ok = LoadBoreholesFromMod1D(fileName, Boreholes, Project.Profile, ChooseParameter, error);
  else {
    // The older list places its boreholes itself (position and line).
    const bool list = IsBoreholeListFile(fileName);
    ok = LoadBoreholeFile(fileName, Boreholes, error);
    if (ok && !list) ProjectBoreholeOnLines(Boreholes, Project.Profile);
  }
  if (!ok) return false;
  BoreholeFileName = Boreholes.empty() ? std::string() : fileName;
  RedrawBoreholes();
  return true;
}

void RemoveBoreholeData() {
  ClearBoreholes(Boreholes);
  BoreholeFileName.clear();
  RedrawBoreholes();
}

void EditBoreholeData(QWidget* parent) {
  TModelSection* section = Project.ModelSection;
  if (!section) return;
  const int line = std::max(0, Project.Profile.CurrentLine);
  for (carotagedata& b : Boreholes)
    if (b.LineIndex == -1) b.LineIndex = Project.Profile.CurrentLine;
  Tbhfrm1 editor(parent);
  editor.CurrentLine = Project.Profile.Lines.empty() ? -1 : line;
  if (Project.Profile.Lines.empty())
    for (carotagedata& b : Boreholes) b.LineIndex = -1;
  editor.Chart1->BottomAxis().SetMinMax(section->SectionLeft, section->SectionRight);
  editor.EditorBoreholes = Boreholes;
  for (carotagedata& b : editor.EditorBoreholes) {
    b.PictureTool = b.Series = b.MapObject = nullptr;
    BoreholeToEditorForm(b);
  }
  for (const StationData& s : Project.Profile.Stations) AddUniquePosition(editor.SurfaceLine, {s.Position, s.TopDepth});
  editor.Background = section->SectionBitmap.copy();
  editor.BackgroundCorners = {section->SectionLeft, section->SectionTop, section->SectionRight, section->MaxDepth};
  editor.Chart1->LeftAxis().LabelFactor = section->LeftAxis().LabelFactor;
  editor.Chart1->LeftAxis().LabelOffset = section->LeftAxis().LabelOffset;
  const arcar given = editor.EditorBoreholes;
  if (!editor.EditorBoreholes.empty()) editor.ShowBorehole(0);
  editor.Repaint();
  if (Tbhfrm1::ModalRun)
    Tbhfrm1::ModalRun(editor);
  else
    editor.exec();
  arcar edited = editor.EditorBoreholes;
  for (carotagedata& b : edited) b.PictureTool = b.Series = b.MapObject = nullptr;
  // Boreholes made or moved in the editor get their place on the map.
  PlaceBoreholesOnMap(edited, Project.Profile);
  const bool changed = !SameBoreholes(edited, given);
  if (edited.empty())
    BoreholeFileName.clear();
  else if (changed || BoreholeFileName.empty())
    KeepEditedBoreholes(edited, parent);
  Boreholes = edited;
  for (carotagedata& b : Boreholes) BoreholeToSectionForm(b);
  PrepareLoggingCurves(Boreholes);
  RedrawBoreholes();
}

void ConnectGeologyCommands(TMainForm& w) {
  if (!editboundfrm) {
    editboundfrm = new Teditboundfrm(&w);
    QObject::connect(editboundfrm, &QObject::destroyed, [] {
      editboundfrm = nullptr;
      InstallPolygonEditor(nullptr);
    });
  }
  // The editor's model is the one holder of the current line's drawing.
  InstallPolygonEditor(editboundfrm->PolygonChart1);
  auto on = [&w](const char* name, auto&& fn) {
    if (QAction* a = w.Action(name)) QObject::connect(a, &QAction::triggered, &w, fn);
  };
  on("Geologicaleditor1", [&w] {
    editboundfrm->LoadFromModelSection(Project);
    // Laid out for a large monitor: on a small one it is made to fit, and on
    // any it stays clear of the main window's menu bar.
    FitBelowMenuBar(editboundfrm, &w);
    editboundfrm->show();
    editboundfrm->raise();
  });
  on("Loadboreholedata1", [&w] {
    if (!Project.ModelSection) return;
    const QString name =
        QFileDialog::getOpenFileName(&w, "Load borehole data ", QString(), "Borehole data (*.crt *mod1d)");
    if (name.isEmpty()) return;
    std::string error;
    if (!LoadBoreholeData(name.toStdString(), &error)) CurrentPrompt().ShowMessage(error);
  });
  on("Createeditboreholedata1", [&w] { EditBoreholeData(&w); });
  on("Removeboreholedata1", [] {
    if (Project.ModelSection) RemoveBoreholeData();
  });
}
