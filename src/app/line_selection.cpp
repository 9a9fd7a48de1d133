/*
 * Switches the project between its survey lines, renames the current one and runs the survey-lines
 * editor over them all. A switch puts the old line's drawing and data away before selecting the
 * new line and loading its drawing; the order matters because storing works on whichever line is
 * current.
 */
#include "app/line_selection.h"

#include <QComboBox>
#include <QWidget>

#include "charts/view_state.h"
#include "core/prompt.h"
#include "core/services.h"
#include "core/undo.h"
#include "maps/ui/survey_lines_window.h"

void ChangeCurrentLine(QWidget* Frame, bool SelectorVisible, int Item, po& P) {
  if (!SelectorVisible) return;
  ProfileData& prof = P.Profile;
  // Runs before the checks below, so the drawing is saved even when the choice changes nothing. An
  // emptied combo box reports item -1, which those checks turn away.
  SaveLineDrawing(prof.CurrentLine, P);
  if (Item == prof.CurrentLine || Item < 0 || Item >= static_cast<int>(prof.Lines.size())) return;
  if (P.ModelChartCount > 0 || P.ModelTable != nullptr) CurrentViews().CaptureViewSettings(P);
  if (Frame) Frame->setEnabled(false);
  // The undo store holds steps of the line being left only.
  UndoInit(P.Undo);
  StoreCurrentLine(P);
  // Set only while SelectLine runs.
  LineSwitching = true;
  SelectLine(Item, true, P);
  LineSwitching = false;
  LoadLineDrawing(prof.CurrentLine, P);
  if (Frame) Frame->setEnabled(true);
}

void RenameCurrentLine(QComboBox* Selector, po& P) {
  ProfileData& prof = P.Profile;
  const int i = prof.CurrentLine;
  if (i < 0 || i >= static_cast<int>(prof.Lines.size())) return;
  const std::string offered =
      prof.Lines[i].Name.empty() && Selector ? Selector->currentText().toStdString() : prof.Lines[i].Name;
  const std::optional<std::string> answer = CurrentPrompt().InputText("Line name", "", offered);
  // Cancel keeps the offered text, so a line without a name takes the selector's text even then.
  prof.Lines[i].Name = answer.value_or(offered);
  if (Selector && Selector->currentIndex() >= 0)
    Selector->setItemText(Selector->currentIndex(), QString::fromStdString(prof.Lines[i].Name));
}

std::vector<arofcomplexM> CollectLineTraces(const po& P) {
  std::vector<arofcomplexM> traces;
  for (const linedata& l : P.Profile.Lines) traces.push_back(l.Trace);
  return traces;
}

void ClearMovedLineDrawings(const std::vector<arofcomplexM>& OldTraces, po& P) {
  for (linedata& l : P.Profile.Lines) {
    // Matches against all old traces, not by position: a line that only moved in the list keeps
    // its drawing.
    if (std::find(OldTraces.begin(), OldTraces.end(), l.Trace) != OldTraces.end()) continue;
    l.Polygons.clear();
    l.Nodes.clear();
    l.Comments.clear();
    l.HasPicture = false;
    l.PictureFile.clear();
  }
  LoadLineDrawing(P.Profile.CurrentLine, P);
}

void SetLinesSurvey(TFormsurv& Editor, po& P) {
  Editor.SetTimeWindowVisible(false);
  CurrentViews().CaptureViewSettings(P);
  StoreCurrentLine(P);
  // Copied before the editor opens, since the editor may change the lines in place.
  const std::vector<arofcomplexM> old = CollectLineTraces(P);
  SetLinesDialog(true, P);
  ClearMovedLineDrawings(old, P);
  Editor.SetTimeWindowVisible(true);
}

void ConnectLineSelector(QWidget* Frame, QComboBox* Selector, std::function<bool()> SelectorVisible) {
  // Visibility is asked at each change, not once here. Frame as the context object ends the
  // connection when it is destroyed.
  QObject::connect(Selector, &QComboBox::currentIndexChanged, Frame,
                   [Frame, SelectorVisible](int item) { ChangeCurrentLine(Frame, SelectorVisible(), item); });
  Selector->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(Selector, &QWidget::customContextMenuRequested, Frame,
                   [Selector] { RenameCurrentLine(Selector); });
}
