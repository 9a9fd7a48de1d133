// The main window's TEM notepad, the exchange exports of the "Export to"
// menu (spreadsheet reports, DXF section, SEG-Y, Nemfis, the 2D program)
// and the elements toolbox.

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QSplitter>

#include "app/main_window.h"
#include "core/export_progress.h"
#include "core/globals.h"
#include "core/number_text.h"
#include "core/project_state.h"
#include "core/prompt.h"
#include "exchange/section_dxf.h"
#include "exchange/spreadsheet_report.h"
#include "exchange/ui/elements_toolbox.h"
#include "exchange/ui/nemfis_windows.h"
#include "exchange/ui/output_scales_dialog.h"
#include "exchange/ui/segy_dialog.h"
#include "exchange/ui/t2d_window.h"
#include "exchange/ui/tem_notepad_window.h"
#include "sections/ui/model_section.h"

void TMainForm::ConnectExportCommands() {
  notepad_ = new Tfrmeditor(this);
  toolbox_ = new Tmrkfrm(this);
  // The line functions keep each line's elements through the toolbox.
  InstallMarkup(toolbox_);
  auto on = [this](const char* name, auto&& fn) { connect(Action(name), &QAction::triggered, this, fn); };
  on("EMnotepad1", [this] { TemNotepadCommand(); });
  const auto excel = [this](bool map) {
    QString filter;
    const QString name = QFileDialog::getSaveFileName(this, QString(), QString(),
                                                      "Excel files (*.xlsx);;CSV files (*.csv)", &filter);
    if (!name.isEmpty()) ExcelExportChosen(name, filter.startsWith("CSV") ? 1 : 0, map);
  };
  on("Report1", [excel] { excel(false); });
  on("Map1", [excel] { excel(true); });
  on("CADsection1", [this] {
    if (!Project.ModelSection || Project.Profile.Stations.empty()) return;
    // The scales first: a scale refused, or the dialog cancelled or
    // closed, ends the export before a file is asked for.
    Tcadoutp scales(this);
    if (scales.exec() != QDialog::Accepted) return;
    const QString name = QFileDialog::getSaveFileName(this, QString(), QString(), "DXF files (*.dxf)");
    if (name.isEmpty()) return;
    CadSectionChosen(name, scales.Horizontal(), scales.Vertical(), scales.Metre());
  });
  on("SEGYfile1", [this] {
    if (Project.Profile.Stations.empty()) return;
    Tsgyfrm dialog(Project.Profile.Stations.vec(), this);
    dialog.exec();
  });
  on("Nemfisdatabase1", [this] {
    // The database covers every station: the current line's edits go in first.
    StoreCurrentLine(Project);
    Tnemfrm window(Project.Profile, this);
    window.exec();
  });
  on("Nemphisconverter1", [this] {
    Tnemfconv window(this);
    window.exec();
  });
  on("QorvTEM2D1", [this] {
    Texp2df window(Project.Profile, TimeDomain, this);
    if (window.DetectSetup()) window.exec();
  });
  on("Elementstoolbox1", [this] { ElementsToolboxCommand(); });
}

bool TMainForm::TemNotepadCommand() {
  notepad_->Reset();
  notepad_->Splitter->setSizes({500, 500});
  if (notepad_->exec() != QDialog::Accepted) return false;
  StoreCurrentLine(Project);
  if (!RunImport(0, notepad_->HandOverFile, {})) return false;
  EnableModelCommands();
  return true;
}

bool TMainForm::ExcelExportChosen(const QString& fileName, int Kind, bool Map) {
  std::string written, message, note;
  bool ok = false, stopped = false;
  {
    // A report of a large survey takes a while: the status bar shows how far
    // it is, the window repaints (the file dialog's picture goes), and Stop
    // or Esc end it with no file written. Nothing else may change the
    // project meanwhile.
    const CommandsOffWhileWaiting off(*this);
    ExportProgress progress(SheetFileName(fileName.toStdString(), Kind));
    ok = Map ? ExportStationMap(Project, fileName.toStdString(), Kind, written, message, &note, &progress)
             : ExportStationReport(Project, fileName.toStdString(), Kind, written, message, &note, &progress);
    stopped = progress.Stopped();
  }
  if (!note.empty()) CurrentPrompt().ShowMessage(note);
  if (!ok) CurrentPrompt().ShowMessage(stopped ? message : "Cannot write " + written + ": " + message);
  return ok;
}

bool TMainForm::CadSectionChosen(const QString& fileName, double H, double V, double M) {
  TModelSection* ms = Project.ModelSection;
  if (!ms || Project.Profile.Stations.empty()) return false;
  // A drawing of the section lays its axes out: their labels are the drawing's.
  ms->ToImage(ms->size().isEmpty() ? QSize(800, 400) : ms->size());
  ChartAxis& bottom = ms->BottomAxis();
  ChartAxis& left = ms->LeftAxis();
  SectionDxfInput in;
  in.Stations = &Project.Profile.Stations.vec();
  in.Section = ms;
  in.Boreholes = &Boreholes;
  in.CurrentLine = Project.Profile.CurrentLine;
  in.H = H;
  in.V = V;
  in.M = M;
  in.HorizontalMin = bottom.Minimum;
  in.HorizontalMax = bottom.Maximum;
  const double e1 = left.DisplayValue(left.Minimum), e2 = left.DisplayValue(left.Maximum);
  in.TopElevation = std::max(e1, e2);
  in.BottomElevation = std::min(e1, e2);
  for (double v : bottom.LabelValues())
    if (v >= bottom.Minimum && v <= bottom.Maximum) in.HorizontalLabels.push_back({v, bottom.LabelText(v).toStdString()});
  for (double v : left.LabelValues())
    if (v >= left.Minimum && v <= left.Maximum) in.VerticalLabels.push_back({left.DisplayValue(v), left.LabelText(v).toStdString()});
  std::string written, message;
  bool ok = false, stopped = false;
  {
    const CommandsOffWhileWaiting off(*this);
    ExportProgress progress(WithExtension(fileName.toStdString(), ".dxf"));
    ok = ExportSectionDxf(fileName.toStdString(), in, written, message, &progress);
    stopped = progress.Stopped();
  }
  if (!ok) CurrentPrompt().ShowMessage(stopped ? message : "Cannot write " + written + ": " + message);
  return ok;
}

void TMainForm::ElementsToolboxCommand() {
  if (!Project.ModelSection) return;
  toolbox_->Launch(Project.ModelSection, this);
}
