// The model section's popup menu and its commands: scale and display
// switches, draw styles, backgrounds, the bottom, the column width, the
// parameter shown, the model interpolations and the section picture.
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "chartkit/picture_settings.h"
#include "core/caption_table.h"
#include "core/number_text.h"
#include "core/prompt.h"
#include "core/station_data.h"
#include "sections/ui/model_section.h"
#include "sections/ui/section_common.h"

namespace {

// Builds the popup menu, sets its state before it opens and carries out the chosen entry. An
// entry's position in MenuItems is its command number: BuildSectionMenu fixes the order,
// PrepareSectionMenu addresses the items by it and MenuItemClick switches on it, so the three must
// change together. Most commands only alter fields of the section and leave the new layout, colour
// levels and redraw to CommonTail. Commands that ask for a value change nothing when the prompt is
// cancelled. Texts taken from the caption table pass through the small helper here.
std::string Text(int caption) { return std::string(Caption(caption)); }

}  // namespace

void TModelSection::BuildSectionMenu() {
  // The menu object is created once and refilled later. clear() deletes the actions the menu owns,
  // so MenuItems has to be emptied with it or it would keep dangling pointers.
  if (!SectionMenu) SectionMenu = new QMenu(this);
  SectionMenu->clear();
  MenuItems.clear();
  auto item = [this](const QString& caption, const QString& hint, bool checkable = false) {
    return AddSectionMenuItem(*SectionMenu, MenuItems, caption, hint, checkable, [this](int i) { MenuItemClick(i); });
  };
  // Separators are stored in MenuItems as well, so they use up a number. Without them each later
  // entry would shift and run another command.
  auto separator = [this] { MenuItems.push_back(SectionMenu->addSeparator()); };
  item("Log data scale", "Plots section with logarithmic colorscale", true);                            // 0
  separator();                                                                                         // 1
  item("Display labels", "Shows parameter values on layers", true);                                    // 2
  item("Display ColorBar", "Shows or hides colorscale", true);                                         // 3
  separator();                                                                                         // 4
  item("Setup", "Model section settings");                                                             // 5
  item("Print preview", "");                                                                           // 6
  item("Refresh section", "Rebuilds model sections, refresh colorscale and depth range");                // 7
  item("Save picture", "Saves model section to graphic format file");                                  // 8
  item("Output settings", "Scale and resolution  settings for output image(for bmp only)");            // 9
  separator();                                                                                         // 10
  item("Layered section", "Plots model as layered model without color interpolation between sounding", true);
  item("Layered section[topo]",
       "Plots model as layered model without color interpolation, interpolated topography", true);     // 12
  item("Contour section", "Plots model as contour map", true);                                         // 13
  item("Smooth section", "Plots model as layered model with smooth interpolation between sounding", true);
  item("Smooth section2", "Plots model as layered model with smooth interpolation between sounding", true);
  separator();                                                                                         // 16
  item("Load background",
       "Loads image from next formats: bmp,png,sgy, sec. Format sec is using by Qorv internaly(image + corners "
       "coordinates)");                                                                                // 17
  item("Remove background", "Removes background image from project");                                  // 18
  separator();                                                                                         // 19
  // Hidden entries are still created because they hold their slot: leaving out 20 and 21 would
  // turn "Set bottom" from 22 into 20.
  item("Increase bottom", "")->setVisible(false);                                                      // 20
  item("Decrease bottom", "")->setVisible(false);                                                      // 21
  item("Set bottom", "Set maximum value for vertical axis");                                           // 22
  item("Model interpolation", "Interpolate models between two selected sounding stations");            // 23
  item("Bad data interpolation", "Interpolate models with RMS>n%  between sounding win RMS<n%")->setVisible(false);
  item("Column percent", "Set model columns width. Only for \"layered section\" type");                // 25
  separator();                                                                                         // 26
  // The parameter entries follow the separator at 26, so parameter k sits at MenuBaseCount + 1 +
  // k; the first is 27 and the fifth is 31.
  for (int k = 0; k < ParamKindCount; ++k)                                                             // 27..31
    item(QString::fromUtf8(ParamNames[k]) + QString::fromUtf8(Text(16).c_str()), "", true);
  // Entries of further commands (exports) are appended here, after the parameters.
}

// Copies the section's state into the menu and has to run before each popup. Qt flips a checkable
// action by itself when it is clicked, so choosing the current parameter again would leave it
// unticked if the ticks were not set afresh here.
void TModelSection::PrepareSectionMenu() {
  // Entries 0 to 31 make 32 items; with fewer, the fixed indices below would run past the end.
  // Further entries appended after the parameters do not trigger a rebuild.
  if (MenuItems.size() < 32) BuildSectionMenu();
  const int stations = static_cast<int>(Stations().size());
  MenuItems[0]->setChecked(LogScale);
  MenuItems[2]->setChecked(DrawLabels);
  MenuItems[3]->setChecked(ColorBarVisible);
  // Styles 0 to 4 are entries 11 to 15. Style 0 stays available for a single station, while the
  // others are enabled only from two stations on.
  for (int s = 0; s <= 4; ++s) {
    MenuItems[11 + s]->setChecked(DrawStyle == s);
    if (s >= 1) MenuItems[11 + s]->setEnabled(stations > 1);
  }
  MenuItems[5]->setEnabled(HostRef().HasSetupDialog());
  MenuItems[9]->setEnabled(HostRef().HasOutputSettings());
  MenuItems[18]->setEnabled(BackgroundVisible);
  for (int k = 0; k < ParamKindCount; ++k) MenuItems[MenuBaseCount + 1 + k]->setChecked(k == ParamIndex);
  // Interpolating between two stations needs at least one more lying between them, hence three or
  // more.
  MenuItems[23]->setVisible(stations > 2);
  MenuItems[25]->setVisible(DrawStyle == 0);
}

// Shared ending of the commands. Ready is tested after LayoutSection, so the extent is placed
// according to the state the layout leaves behind, not the one the command started with.
void TModelSection::CommonTail() {
  LayoutSection();
  ComputeLevels();
  if (Ready) PlaceExtent();
  Repaint();
  RedrawImage();
}

// Runs the command with the given number. Cases that break go on to CommonTail, even when their
// prompt was cancelled; separators and unknown numbers return without a redraw.
void TModelSection::MenuItemClick(int entry) {
  switch (entry) {
    case 0:
      LogScale = !LogScale;
      // A logarithmic scale has no place for zero or negative values, so the switch falls back to
      // linear when the colour range starts at or below zero.
      if (ColorMin <= 0.0) LogScale = false;
      break;
    case 2:
      DrawLabels = !DrawLabels;
      break;
    case 3:
      ColorBarVisible = !ColorBarVisible;
      break;
    case 5:
      if (HostRef().HasSetupDialog()) HostRef().ShowSetupDialog(*this);
      break;
    case 6:
      PrintPreviewCommand();
      break;
    case 7:
      // Clearing Ready marks the section as not laid out before CommonTail calls LayoutSection.
      Ready = false;
      break;
    case 8:
      SavePictureCommand();
      break;
    case 9:
      if (HostRef().HasOutputSettings()) HostRef().ShowOutputSettings(*this);
      break;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      SetDrawStyle(entry - 11);
      break;
    case 17:
      // The loader redraws what it changed; the layout stays.
      LoadBackgroundPicture();
      return;
    case 18:
      RemoveBackground();
      break;
    case 20:
      // The same step of 1.1 is used by the right click beside the depth axis in SectionMouseDown.
      // Growing and then shrinking gives the old depth back, apart from rounding.
      MaxDepth *= 1.1;
      break;
    case 21:
      MaxDepth /= 1.1;
      break;
    case 22:
      SetBottomCommand();
      break;
    case 23:
      ModelInterpolationCommand();
      break;
    case 24:
      BadDataInterpolationCommand();
      break;
    case 25:
      ColumnPercentCommand();
      break;
    default:
      // With the parameters at 27 to 31, entry 29 becomes parameter 2.
      if (entry > MenuBaseCount && entry <= MenuBaseCount + ParamKindCount) {
        SwitchParameter(entry - MenuBaseCount - 1);
        break;
      }
      return;
  }
  CommonTail();
}

void TModelSection::SetDrawStyle(int style) {
  // Clamping keeps the style within the five menu entries, also for callers that pass some other
  // number.
  DrawStyle = std::clamp(style, 0, 4);
  SectionExtent->SetActive(true);
  if (DrawStyle >= 2) ComputeLevels();
}

// Asks for the bottom in the units of the axis labels and converts the answer back to a depth.
// With LabelOffset 10 and LabelFactor 2, a MaxDepth of 40 is shown as 100, and typing 100 gives
// 100 / 2 - 10 = 40.
void TModelSection::SetBottomCommand() {
  const ChartAxis& left = LeftAxis();
  const std::string shown = FloatToStrFixed((MaxDepth + left.LabelOffset) * left.LabelFactor, 0, true);
  const std::optional<std::string> answer = CurrentPrompt().InputText(Text(21), Text(22), shown);
  if (!answer) return;
  const double e = StrToFloatOrMissing(*answer, true, 0, 100000);
  // A zero factor cannot be inverted, so it is rejected before the division.
  if (e == MissingValue || left.LabelFactor == 0.0) return;
  const double d = e / left.LabelFactor - left.LabelOffset;
  // A bottom at or above SectionTop would leave no depth range to draw, so such an answer is
  // ignored.
  if (d > SectionTop) MaxDepth = d;
}

void TModelSection::ColumnPercentCommand() {
  const std::optional<std::string> answer =
      CurrentPrompt().InputText("Set width of models column,%", "", FloatToStrFixed(ColumnWidthPercent, 0, true));
  if (!answer) return;
  const double v = StrToFloatOrMissing(*answer, true, 0, 100);
  if (v == MissingValue) return;
  ColumnWidthPercent = v;
  LayoutSection();
}

void TModelSection::SwitchParameter(int k) {
  if (k == ParamIndex || k < 0 || k >= ParamKindCount) return;
  // Only the layout's own section keeps views per parameter (and a slot in
  // the layout); other sections just change what they show.
  const bool layoutSection = LineProject && LineProject->ModelSection == this;
  // The host is told before ParamIndex changes, so it can still read the old parameter from the
  // section and gets the new one as k. ParameterShown follows once the fields below are set.
  if (layoutSection) HostRef().ParameterSwitched(*LineProject, *this, k);
  ParamIndex = k;
  LogScale = !ParamLinearScale[k];
  // Limits entered for the previous parameter would not fit the values of the new one, so both are
  // reset.
  UserMax = UserMin = MissingValue;
  if (layoutSection) HostRef().ParameterShown(*LineProject, *this);
}

// Paints the two chosen stations red and the others black. Both indices count from zero and may be
// equal, which leaves one red mark.
void TModelSection::RefreshStationMarks(int first, int second) {
  for (int i = 0; i < StationMarks->Count(); ++i)
    StationMarks->SetValueColor(i, i == first || i == second ? ChartRgb(255, 0, 0) : kColorBlack);
  Repaint();
}

// Lets the user pick two stations, marks them while the dialog is open and interpolates the models
// between them. The spin boxes count from 1, the station array from 0.
void TModelSection::ModelInterpolationCommand() {
  if (!LineProject) return;
  const int n = static_cast<int>(LineProject->Profile.Stations.size());
  if (n < 1) return;
  QDialog dialog(this);
  dialog.setObjectName("interpfrm");
  dialog.setWindowTitle(" ");
  dialog.resize(221, 155);
  auto* layout = new QVBoxLayout(&dialog);
  auto* a = new QSpinBox(&dialog);
  auto* b = new QSpinBox(&dialog);
  a->setObjectName("SpinEdit1");
  b->setObjectName("SpinEdit2");
  for (QSpinBox* s : {a, b}) {
    // The range is set before the value, because a QSpinBox starts with a maximum of 99 and would
    // cut a higher station number.
    s->setRange(1, n);
    s->setValue(std::clamp(LineProject->CurrentStation + 1, 1, n));
    layout->addWidget(s);
    connect(s, &QSpinBox::valueChanged, this, [this, a, b] { RefreshStationMarks(a->value() - 1, b->value() - 1); });
  }
  auto* apply = new QPushButton("Apply", &dialog);
  apply->setObjectName("Button1");
  layout->addWidget(apply);
  connect(apply, &QPushButton::clicked, &dialog, &QDialog::accept);
  // The start values were set before the signals were connected, so the first marking needs its
  // own call.
  RefreshStationMarks(a->value() - 1, b->value() - 1);
  if (SectionDialogExec(dialog) == QDialog::Accepted) {
    // The boxes may be filled in either order: 7 and 3 give first = 2 and last = 6.
    const int first = std::min(a->value(), b->value()) - 1, last = std::max(a->value(), b->value()) - 1;
    ::InterpolateModels(*LineProject, first, last);
    ResizeImage();
    DrawAllCells();
  }
  // Runs after a cancel too, so that the current station is highlighted again once the dialog's
  // red marks are no longer wanted.
  HighlightStation(LineProject->CurrentStation);
}

void TModelSection::BadDataInterpolationCommand() {
  if (!LineProject) return;
  const StationArray& S = LineProject->Profile.Stations;
  double worst = 0.0;
  for (size_t i = 1; i < S.size(); ++i) worst = i == 1 ? S[i].Misfit : std::max(worst, S[i].Misfit);
  const std::optional<std::string> answer = CurrentPrompt().InputText(
      "Set error RMS threshold for model interpolation", "", FloatToStrFixed(worst, 0, true));
  if (!answer) return;
  const double threshold = StrToFloatOrMissing(*answer, true, 0, 0);
  if (threshold == MissingValue) return;
  const int n = static_cast<int>(S.size());
  auto bad = [&](int i) { return S[i].Misfit > threshold; };  // no misfit: MissingValue, so bad
  // For each bad station the nearest good one on either side is looked up. With misfits 2, 9, 8, 3
  // and a threshold of 5, stations 1 and 2 both find the pair 0 and 3. If no station is good,
  // before stays -1 and nothing is interpolated.
  for (int i = 0; i < n; ++i) {
    if (!bad(i)) continue;
    int before = -1, after = -1;
    for (int j = i - 1; j >= 0 && before < 0; --j)
      if (!bad(j)) before = j;
    for (int j = i + 1; j < n && after < 0; ++j)
      if (!bad(j)) after = j;
    if (before < 0) before = after;
    if (after < 0) after = before;
    if (before >= 0) ::InterpolateModels(*LineProject, before, after);
  }
  ResizeImage();
  DrawAllCells();
}

void TModelSection::PrintPreviewCommand() { SectionPrintPreview(*this); }

void TModelSection::SavePictureCommand() {
  // The order of the filters must match the switch below, where FilterIndex counts from zero: 0 is
  // bmp, 1 png, 2 sec and 3 svg.
  const QStringList filters = {"Bitmap files (*.bmp)", "PNG files (*.png)", "Section files (*.sec)",
                               "SVG files (*.svg)"};
  const SectionFileChoice c = SectionFileDialog(true, "Save picture", filters);
  if (c.File.isEmpty()) return;
  const std::string name = c.File.toStdString();
  std::string message;
  bool ok = true;
  switch (c.FilterIndex) {
    case 2:
      ok = SaveSecImage(WithExtension(name, ".sec"), &message);
      break;
    case 3:
      ok = SaveToSvg(QString::fromStdString(WithExtension(name, ".svg")), size());
      break;
    default:
      // Bitmaps go through the picture settings: as shown, or at the map
      // scales and resolution of "Output settings".
      ok = prntset().SaveChartPicture(
          QString::fromStdString(WithExtension(name, c.FilterIndex == 1 ? ".png" : ".bmp")), *this);
      break;
  }
  // Only SaveSecImage is given the message to fill; a failure of the other formats is reported
  // with the general text and the chosen name.
  if (!ok) CurrentPrompt().ShowMessage(message.empty() ? "Cannot write " + name : message);
}
