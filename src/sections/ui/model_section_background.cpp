// Background pictures of the model section: bitmaps, PNG and SVG pictures,
// section files ".sec" and SEG-Y sections, placed over a rectangle in
// section coordinates, optionally stretched by the line's relief, kept with
// the survey line and restored with it.
#include <QDialog>
#include <QDialogButtonBox>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QLineEdit>
#include <algorithm>
#include <cmath>

#include "core/atomic_file.h"
#include "core/number_text.h"
#include "core/prompt.h"
#include "core/text_lines.h"
#include "sections/segy.h"
#include "sections/ui/model_section.h"
#include "sections/ui/section_common.h"

namespace {

// The current line of the project, -1 when there is none.
int CurrentLineOf(const po* p) {
  if (!p) return -1;
  const int line = p->Profile.CurrentLine;
  return line >= 0 && line < static_cast<int>(p->Profile.Lines.size()) ? line : -1;
}

}  // namespace

QImage TModelSection::ReadBackgroundPicture(const std::string& file, std::string* message) {
  if (LowerText(file).find(".sgy") != std::string::npos) {
    SegyPicture p;
    if (!LoadSegyPicture(file, p, message)) return {};
    QImage grey(p.Width, p.Height, QImage::Format_Grayscale8);
    for (int y = 0; y < p.Height; ++y)
      std::copy_n(p.Grey.begin() + static_cast<std::ptrdiff_t>(y) * p.Width, p.Width, grey.scanLine(y));
    return grey.convertToFormat(QImage::Format_RGB32);
  }
  QImage picture;
  if (!picture.load(QString::fromStdString(file))) {
    if (message) *message = "Cannot read the picture " + file;
    return {};
  }
  return picture.convertToFormat(QImage::Format_RGB32);
}

bool TModelSection::ReadSecFile(const std::string& secFile, std::string& picture, std::array<double, 4>& rect) {
  std::string text;
  if (!ReadWholeFile(secFile, text)) return false;
  const arofstrM lines = SplitTextLines(text);
  if (lines.size() < 2) return false;
  picture = lines[0];
  if (!QFileInfo::exists(QString::fromStdString(picture))) {
    // Moved together with its picture: the picture beside the section file.
    const QString name = QFileInfo(QString::fromStdString(picture).replace('\\', '/')).fileName();
    picture = QFileInfo(QString::fromStdString(secFile)).dir().filePath(name).toStdString();
    if (!QFileInfo::exists(QString::fromStdString(picture))) return false;
  }
  // The four numbers of the writer follow one another without a separator
  // (a sign place before each): split them before each exponent's end.
  arofdoubleM v = StrToFloatArray(lines[1], 0);
  if (v.size() != 4) {
    std::string spaced;
    const std::string& l = lines[1];
    for (size_t i = 0; i < l.size(); ++i) {
      spaced += l[i];
      if ((l[i] == '+' || l[i] == '-') && i > 0 && (l[i - 1] == 'E' || l[i - 1] == 'e') && i + 4 < l.size()) {
        spaced += l.substr(i + 1, 4) + " ";
        i += 4;
      }
    }
    v = StrToFloatArray(spaced, 0);
  }
  if (v.size() != 4) return false;
  std::copy(v.begin(), v.end(), rect.begin());
  return true;
}

bool TModelSection::PlaceBackground(const std::string& file, std::array<double, 4> rect, bool topography,
                                    std::string* message) {
  QImage picture = ReadBackgroundPicture(file, message);
  if (picture.isNull()) return false;
  if (topography) {
    PixelView view{reinterpret_cast<std::uint32_t*>(picture.bits()), picture.width(), picture.height(),
                   static_cast<int>(picture.bytesPerLine() / 4)};
    int height = 0;
    const std::vector<std::uint32_t> shifted = ShiftPictureByRelief(view, rect[0], rect[2], rect[1], rect[3], height);
    QImage out(picture.width(), height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
      std::copy_n(shifted.begin() + static_cast<std::ptrdiff_t>(y) * picture.width(), picture.width(),
                  reinterpret_cast<std::uint32_t*>(out.scanLine(y)));
    picture = out;
  }
  BackgroundPicture = picture;
  BackgroundRect = rect;
  BackgroundVisible = true;
  BackgroundExtent->Clear();
  BackgroundExtent->AddXY(rect[0], rect[1]);
  BackgroundExtent->AddXY(rect[2], rect[3]);
  BackgroundExtent->SetActive(true);
  ClearImage();
  DrawAllCells();
  return true;
}

void TModelSection::LoadBackgroundPicture() {
  const int line = CurrentLineOf(LineProject);
  const SectionFileChoice c =
      SectionFileDialog(false, "Load background", {"Pictures (*.bmp *.png *.svg *.sec *.sgy)"});
  if (c.File.isEmpty()) return;
  ReliefDepths.clear();
  ReliefPositions.clear();
  for (const StationData& s : Stations()) {
    ReliefDepths.push_back(s.TopDepth);
    ReliefPositions.push_back(s.Position);
  }
  std::string file = c.File.toStdString();
  std::array<double, 4> rect{};
  bool topography = false;
  if (LowerText(QFileInfo(c.File).suffix().toStdString()) == "sec") {
    // A section file is never stretched. Its vertical numbers are
    // elevations, as the section's own writer stores them: back to depths.
    if (!ReadSecFile(file, file, rect)) return;
    const ChartAxis& left = LeftAxis();
    if (left.LabelFactor != 0.0)
      for (int k : {1, 3}) rect[k] = rect[k] / left.LabelFactor - left.LabelOffset;
  } else {
    ChartAxis& bottom = BottomAxis();
    ChartAxis& left = LeftAxis();
    auto shown = [&](double depth) { return (depth + left.LabelOffset) * left.LabelFactor; };
    QDialog dialog(this);
    dialog.setObjectName("rectfrm");
    dialog.setWindowTitle("Set rectangle");
    auto* form = new QFormLayout(&dialog);
    auto edit = [&](const char* name, const char* label, double v) {
      auto* e = new QLineEdit(QString::fromStdString(FloatToStrFixed(v, 0, true)), &dialog);
      e->setObjectName(name);
      form->addRow(label, e);
      return e;
    };
    QLineEdit* l = edit("Edit1", "  Left", bottom.Mapping().minimum);
    QLineEdit* t = edit("Edit2", "  Top", shown(left.Mapping().minimum));
    QLineEdit* r = edit("Edit3", "  Right", bottom.Mapping().maximum);
    QLineEdit* b = edit("Edit4", "  Bottom", shown(left.Mapping().maximum));
    auto* topo = new QCheckBox("  Insert topography", &dialog);
    topo->setObjectName("CheckBox2");
    form->addRow(topo);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    SectionDialogExec(dialog);
    const double vl = StrToFloatOrMissing(l->text().toStdString(), false, 0, 0);
    const double vt = StrToFloatOrMissing(t->text().toStdString(), false, 0, 0);
    const double vr = StrToFloatOrMissing(r->text().toStdString(), false, 0, 0);
    const double vb = StrToFloatOrMissing(b->text().toStdString(), false, 0, 0);
    if (vl == MissingValue || vt == MissingValue || vr == MissingValue || vb == MissingValue ||
        left.LabelFactor == 0.0) {
      CurrentPrompt().ShowMessage("The rectangle needs four numbers");
      return;
    }
    rect = {vl, vt / left.LabelFactor - left.LabelOffset, vr, vb / left.LabelFactor - left.LabelOffset};
    topography = topo->isChecked();
    if (topography && !ReliefDepths.empty()) {
      const auto [lo, hi] = std::minmax_element(ReliefDepths.begin(), ReliefDepths.end());
      rect[3] += std::fabs(*hi - *lo);
    }
  }
  std::string message;
  if (!PlaceBackground(file, rect, topography, &message)) {
    CurrentPrompt().ShowMessage(message);
    return;
  }
  if (line >= 0) {
    linedata& L = LineProject->Profile.Lines[line];
    L.PictureRect = rect;
    L.PictureFile = file;
    L.PictureTopography = topography;
    L.HasPicture = true;
  }
}

void TModelSection::LoadBackground(int line) {
  const po* p = LineProject;
  const bool has = p && line >= 0 && line < static_cast<int>(p->Profile.Lines.size()) &&
                   p->Profile.Lines[line].HasPicture &&
                   QFileInfo::exists(QString::fromStdString(p->Profile.Lines[line].PictureFile));
  if (has) {
    const linedata& L = p->Profile.Lines[line];
    ReliefDepths.clear();
    ReliefPositions.clear();
    if (L.PictureTopography)
      for (const StationData& s : Stations()) {
        ReliefDepths.push_back(s.TopDepth);
        ReliefPositions.push_back(s.Position);
      }
    if (PlaceBackground(L.PictureFile, L.PictureRect, L.PictureTopography)) return;
  }
  // No picture (or one that cannot be read any more): the line's settings stay.
  BackgroundVisible = false;
  BackgroundPicture = QImage();
  BackgroundExtent->Clear();
  BackgroundExtent->SetActive(false);
  Repaint();
}

void TModelSection::RemoveBackground() {
  BackgroundVisible = false;
  BackgroundPicture = QImage();
  BackgroundExtent->Clear();
  BackgroundExtent->SetActive(false);
  const int line = CurrentLineOf(LineProject);
  if (line >= 0) LineProject->Profile.Lines[line].HasPicture = false;
  ClearImage();
  DrawAllCells();
}
