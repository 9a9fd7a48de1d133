#include "charts/section_hosts.h"

#include "chartkit/picture_settings.h"
#include "charts/setup_objects_dialog.h"
#include "charts/view_refresh.h"
#include "charts/view_state.h"
#include "charts/view_texts.h"
#include "core/undo.h"

void ViewModelSectionHost::EditLayerValue(po& P, int S, int F, EditMode Mode, int L, const arofdoubleM& Values) {
  ::EditLayerValue(P, S, F, Mode, L, Values);
}

void ViewModelSectionHost::SetMouseReleased(bool released) { MouseReleased = released; }
void ViewModelSectionHost::SetModelEdited(bool edited) { ModelEdited = edited; }

void ViewModelSectionHost::AfterRelease(po& P, int S) {
  Engine().StationForwardResponse(P, S);
  UndoPush(P);
  if (S == P.CurrentStation) ShowMisfitTexts(P, S);
  RedrawCalculatedCurves(P, S);
}

void ViewModelSectionHost::ParameterSwitched(po&, TModelSection& section, int Param) {
  for (int& slot : LayoutSectionParams)
    if (slot != -1) {
      slot = Param;
      break;
    }
  const int old = section.ParamIndex;
  if (old >= 0 && old < static_cast<int>(ModelSectionViews.size()))
    ModelSectionViews[old] = ModelSectionScaleToText(&section);
}

void ViewModelSectionHost::ParameterShown(po&, TModelSection& section) {
  const int k = section.ParamIndex;
  // A damaged kept text is refused whole: the parameter's defaults stay.
  if (HoldSettings && k >= 0 && k < static_cast<int>(ModelSectionViews.size()))
    ModelSectionScaleFromText(&section, ModelSectionViews[k]);
}

void ViewModelSectionHost::BoundaryFinished() {
  if (OnBoundaryFinished) OnBoundaryFinished();
}

ViewModelSectionHost& ViewSectionHost() {
  static ViewModelSectionHost host;
  return host;
}

void ViewPseudoSectionHost::Refill(po& P, TPseudoSection& s) { FillPseudoSection(P, s.DataIndex, s.Channel, s.CurveMode); }

void ViewPseudoSectionHost::ApplyKind(po& P, TPseudoSection& s, int kind, int channel, int mode) {
  // The kinds in use are numbered in order and matched with the layout's charts.
  int used = 0;
  for (int& k : PseudoSectionKinds) {
    if (k == -1) continue;
    if (used < 2 && P.PseudoSections[used] == &s) k = kind;
    ++used;
  }
  s.DataIndex = kind;
  s.Channel = channel;
  s.CurveMode = mode;
  // A damaged kept text is refused whole: the kind's automatic scale stays.
  if (HoldSettings && kind >= 0 && kind < static_cast<int>(PseudoSectionViews.size()))
    PseudoSectionScaleFromText(&s, PseudoSectionViews[kind]);
  FillPseudoSection(P, kind, channel, mode);
}

void ViewPseudoSectionHost::KeepView(po&, TPseudoSection& s) {
  if (s.DataIndex >= 0 && s.DataIndex < static_cast<int>(PseudoSectionViews.size()))
    PseudoSectionViews[s.DataIndex] = PseudoSectionScaleToText(&s);
}

bool ViewPseudoSectionHost::KindEnabled(int kind) const { return kind >= 0 && kind < 2 && PseudoSectionEnabled[kind]; }

ViewPseudoSectionHost& ViewPseudoHost() {
  static ViewPseudoSectionHost host;
  return host;
}

void ViewModelSectionHost::ShowSetupDialog(TModelSection& section) {
  ShowChartSetup(section.LineProject ? *section.LineProject : Project, &section);
}

void ViewPseudoSectionHost::ShowSetupDialog(TPseudoSection& section) {
  ShowChartSetup(section.LineProject ? *section.LineProject : Project, &section);
}

void ViewModelSectionHost::ShowOutputSettings(TModelSection&) { RunSectionEditor(prntset()); }
