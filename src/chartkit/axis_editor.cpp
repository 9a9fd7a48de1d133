/*
 * Builds a tabbed dialog whose controls edit one chart axis live. The constructor copies the axis
 * state into the widgets first and connects the signals afterwards, so filling the controls does
 * not write anything back. From then on the handlers store their value through the chart_ and
 * axis_ references and then redraw, by a range change where limits or scale are concerned and by a
 * plain repaint elsewhere. There is no pending state and no undo: closing the dialog keeps what
 * was edited. ShowAxisEditor is the modal entry that checks the axis, runs the dialog and stores
 * two of the flags once more.
 */
#include "chartkit/axis_editor.h"

#include <QCheckBox>
#include <QFontDialog>
#include <QTabWidget>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "chartkit/chart.h"
#include "chartkit/color_button.h"
#include "chartkit/numeric_format_dialog.h"
#include "chartkit/tagged_text.h"

namespace {
// Indexed with the number of the axis side, so the order here must follow that enum.
const char* const kCaptions[4] = {"Left axis edit", "Right axis edit", "Top axis edit", "Bottom axis edit"};
}

// Chart and axis are held by reference and must outlive the dialog. Code that fills a widget
// belongs above the connect calls; below them it would trigger the handlers.
AxisEditor::AxisEditor(Chart& chart, ChartAxis& axis, QWidget* parent)
    : QDialog(parent), chart_(chart), axis_(axis) {
  setWindowTitle(kCaptions[static_cast<int>(axis.Side())]);
  resize(400, 300);
  setSizeGripEnabled(true);
  auto* top = new QVBoxLayout(this);
  pages = new QTabWidget;
  top->addWidget(pages);
  auto* scales = new QWidget;
  pages->addTab(scales, "Scales");
  auto* layout = new QVBoxLayout(scales);
  auto* form = new QFormLayout;
  layout->addLayout(form);
  automatic = new QCheckBox("Automatic");
  automatic->setChecked(axis.Automatic);
  form->addRow(automatic);
  // The limits as the labels show them; a negative label factor (depths shown
  // as elevations) turns them round, and "Minimum" still holds the smaller.
  // Adding 0 turns a shown -0 into 0.
  const double shownA = axis.DisplayValue(axis.Minimum), shownB = axis.DisplayValue(axis.Maximum);
  // The text carries 8 significant digits, and the limits handler reads both fields back as
  // displayed values, not as raw axis values.
  minimum = new QLineEdit(QString::number(std::min(shownA, shownB) + 0.0, 'g', 8));
  maximum = new QLineEdit(QString::number(std::max(shownA, shownB) + 0.0, 'g', 8));
  form->addRow("Minimum", minimum);
  form->addRow("Maximum", maximum);
  logarithmic = new QCheckBox("Logarithmic");
  logarithmic->setChecked(axis.Logarithmic());
  inverted = new QCheckBox("Inverted");
  inverted->setChecked(axis.Inverted);
  form->addRow(logarithmic);
  form->addRow(inverted);
  increment = new QLineEdit(QString::number(axis.Increment, 'g', 15));
  increment->setToolTip("Step between labels; 0 chooses it automatically");
  form->addRow("Increment", increment);

  linLog = new QGroupBox("LinLog options");
  auto* lf = new QFormLayout(linLog);
  decShift = new QSpinBox;
  decShift->setRange(1, 15);
  decShift->setValue(axis.DecadeShift);
  decShift->setToolTip(
      "Number of logarithmic decades between axis maximum and zero.\n"
      "In case of min/max both positive or negative doesn't apply.");
  lf->addRow("Dec shift", decShift);
  minDecade = new QLineEdit(QString::number(axis.MinDecade, 'g', 15));
  minDecade->setToolTip(
      "Minminal decade value(before zero). It will be used if checkbox is ON. \n"
      "In case of min/max both positive or negative doesn't apply.");
  minDec = new QCheckBox("Min dec");
  minDec->setChecked(axis.MinDecadeOn);
  lf->addRow(minDec, minDecade);
  layout->addWidget(linLog);

  roundedLimits = new QCheckBox("Rounded limits");
  roundedLimits->setChecked(axis.RoundedLimits);
  roundedLimits->setToolTip(
      "Check ON this option for rounded minimum and maximum of axis.\n"
      "In case of logarighmic axis min/max rounded to logarithmic decades. \n"
      "Rounded minimum is always less or equal minimum.\nRounded maximum is always great or equal maximum.");
  axisBehind = new QCheckBox("Axis behind");
  axisBehind->setChecked(chart.AxisBehind);
  axisBehind->setToolTip("Draw axis and grid before or after image");
  drawRuler = new QCheckBox("Draw ruler");
  drawRuler->setChecked(axis.DrawRuler);
  layout->addWidget(roundedLimits);
  layout->addWidget(axisBehind);
  layout->addWidget(drawRuler);
  auto* labelsPage = new QWidget;
  pages->addTab(labelsPage, "Labels");
  auto* labelsLayout = new QVBoxLayout(labelsPage);
  auto* formatRow = new QHBoxLayout;
  formatRow->addWidget(new QLabel("Labels format"));
  valueFormat = new QLineEdit(QString::fromStdString(axis.ValueFormat));
  valueFormat->setReadOnly(true);
  formatButton = new QPushButton("...");
  formatButton->setToolTip("Numeric Format");
  formatRow->addWidget(valueFormat);
  formatRow->addWidget(formatButton);
  labelsLayout->addLayout(formatRow);
  labelsFont = new QPushButton("Font...");
  labelsLayout->addWidget(labelsFont);
  labelsLayout->addStretch();
  auto* titlePage = new QWidget;
  pages->addTab(titlePage, "Title");
  auto* titleLayout = new QVBoxLayout(titlePage);
  title = new QLineEdit(axis.TitleCaption);
  title->setToolTip("Title caption can be edited here. Support HTML commands.");
  preview = new QLabel;
  titleLayout->addWidget(title);
  titleLayout->addWidget(preview);
  titleFont = new QPushButton("Font...");
  titleLayout->addWidget(titleFont);
  titleLayout->addStretch();

  auto* ticksPage = new QWidget;
  pages->addTab(ticksPage, "Ticks");
  auto* tf = new QFormLayout(ticksPage);
  // The range has to be set before the value, because a spin box clamps to its current range: with
  // the default 0 to 99, a stored 100 would turn into 99.
  auto spin = [](int lo, int hi, int v) {
    auto* b = new QSpinBox;
    b->setRange(lo, hi);
    b->setValue(v);
    return b;
  };
  ticksVisible = new QCheckBox("Ticks");
  ticksVisible->setChecked(axis.Ticks.Visible);
  tickLength = spin(0, 100, axis.TickLength);
  tickInnerLength = spin(0, 100, axis.TickInnerLength);
  minorTickCount = spin(0, 100, axis.MinorTickCount);
  minorTickLength = spin(0, 100, axis.MinorTickLength);
  tf->addRow(ticksVisible);
  tf->addRow("Length", tickLength);
  tf->addRow("Inner length", tickInnerLength);
  tf->addRow("Minor count", minorTickCount);
  tf->addRow("Minor length", minorTickLength);

  auto* gridPage = new QWidget;
  pages->addTab(gridPage, "Grid");
  auto* gf = new QFormLayout(gridPage);
  gridVisible = new QCheckBox("Grid");
  gridVisible->setChecked(axis.Grid.Visible);
  gridColor = new TColorButton;
  gridColor->SetColor(axis.Grid.Color);
  gridDotted = new QCheckBox("Dotted");
  // Any style other than solid shows as dotted, while the grid handler below stores just psDot or
  // psSolid.
  gridDotted->setChecked(axis.Grid.Style != psSolid);
  minorGridVisible = new QCheckBox("Minor grid");
  minorGridVisible->setChecked(axis.MinorGrid.Visible);
  gf->addRow(gridVisible, gridColor);
  gf->addRow(gridDotted);
  gf->addRow(minorGridVisible);

  // The common flag and the two per-limit flags move together. The limits handler also reaches
  // this code when it unchecks the box.
  connect(automatic, &QCheckBox::toggled, this, [this](bool on) {
    axis_.Automatic = axis_.AutomaticMinimum = axis_.AutomaticMaximum = on;
    axis_.ApplyRangeChange();
  });
  // Undoes the label transformation: axis value = shown / factor - offset, with a factor of 0
  // taken as 1. With factor -1 and offset 0, the texts -100 and 0 give a = 100 and b = 0, so
  // SetMinMax can receive the larger limit first.
  auto limits = [this]() {
    bool ok1, ok2;
    const double f = axis_.LabelFactor != 0 ? axis_.LabelFactor : 1;
    const double a = minimum->text().toDouble(&ok1) / f - axis_.LabelOffset;
    const double b = maximum->text().toDouble(&ok2) / f - axis_.LabelOffset;
    if (!ok1 || !ok2) return;  // not numbers: the axis keeps its limits
    axis_.SetMinMax(a, b);
    // Typed limits end automatic scaling. If the box was checked, this runs the toggled handler at
    // once, so the new limits must already be set; if it was not, no signal comes and the call
    // below applies them.
    automatic->setChecked(false);
    axis_.ApplyRangeChange();
  };
  connect(minimum, &QLineEdit::editingFinished, this, limits);
  connect(maximum, &QLineEdit::editingFinished, this, limits);
  // The signed-log options make sense for a logarithmic axis alone, so their group appears and
  // disappears with the box.
  connect(logarithmic, &QCheckBox::toggled, this, [this](bool on) {
    axis_.SetLogarithmic(on);
    linLog->setVisible(on);
    chart_.Repaint();
  });
  connect(inverted, &QCheckBox::toggled, this, [this](bool on) {
    axis_.Inverted = on;
    axis_.ApplyRangeChange();
  });
  connect(decShift, &QSpinBox::valueChanged, this, [this](int v) {
    // While the user has cleared the field to type a new number there is no value worth storing.
    if (decShift->text().isEmpty()) return;
    axis_.DecadeShift = v;
    ApplyIfLog();
  });
  // textEdited fires on each keystroke, so half-typed text arrives here too and is dropped when it
  // is not a number.
  connect(minDecade, &QLineEdit::textEdited, this, [this](const QString& text) {
    bool ok;
    const double v = text.toDouble(&ok);
    if (!ok) return;
    // A decade must be positive and below the larger limit magnitude. For limits -1000 and 10,
    // anything above 0 and below 1000 is taken; other input leaves the last accepted value on the
    // axis.
    if (v > 0 && v < std::max(std::fabs(axis_.Minimum), std::fabs(axis_.Maximum))) {
      axis_.MinDecade = v;
      ApplyIfLog();
    }
  });
  // Minimum decade and decade shift are alternatives, so one input is enabled while the other is
  // greyed. Both stored values survive the switch, and going back brings the earlier one into use.
  connect(minDec, &QCheckBox::toggled, this, [this](bool on) {
    axis_.MinDecadeOn = on;
    minDecade->setEnabled(on);
    decShift->setEnabled(!on);
    ApplyIfLog();
  });
  connect(roundedLimits, &QCheckBox::toggled, this, [this](bool on) {
    axis_.RoundedLimits = on;
    axis_.AdjustRange();
    chart_.Repaint();
  });
  // This flag belongs to the chart, not to the axis, so changing it here affects the whole chart.
  connect(axisBehind, &QCheckBox::toggled, this, [this](bool on) {
    chart_.AxisBehind = on;
    chart_.Repaint();
  });
  connect(drawRuler, &QCheckBox::toggled, this, [this](bool on) {
    axis_.DrawRuler = on;
    chart_.Repaint();
  });
  connect(formatButton, &QPushButton::clicked, this, [this]() {
    // The dialog works on a copy, so cancelling it leaves the axis format alone. The displayed
    // maximum goes along as the value to format.
    std::string format = axis_.ValueFormat;
    if (EditNumericFormat(format, axis_.DisplayValue(axis_.Maximum), this)) ApplyValueFormat(format);
  });
  connect(title, &QLineEdit::textEdited, this, [this](const QString& text) {
    // The caption must be stored before Refresh, which draws the preview from the axis and not
    // from the input field.
    axis_.TitleCaption = text;
    Refresh();
    chart_.Repaint();
  });
  connect(increment, &QLineEdit::editingFinished, this, [this] {
    bool ok;
    const double v = increment->text().toDouble(&ok);
    if (!ok || !(v >= 0) || !std::isfinite(v)) return;  // not a step: the axis keeps its own
    axis_.Increment = v;
    axis_.ApplyRangeChange();
  });
  // Shared by the label and title fonts. The point size is set again from the stored size, at
  // least 1 because QFont refuses zero or negative sizes. A missing or cancelled chooser leaves
  // the font unchanged.
  auto fontEdit = [this](ChartFont& font) {
    QFont f = font.ToQFont();
    f.setPointSize(std::max(1, font.Size));
    if (!ChooseFont || !ChooseFont(f, this)) return;
    SetChartFontFrom(f, font);
    Refresh();
    chart_.Repaint();
  };
  // fontEdit is a local of the constructor, so the handlers must capture it by value to use it
  // after the constructor has returned.
  connect(labelsFont, &QPushButton::clicked, this, [this, fontEdit] { fontEdit(axis_.LabelsFont); });
  connect(titleFont, &QPushButton::clicked, this, [this, fontEdit] { fontEdit(axis_.TitleFont); });
  // Reads all five tick controls whichever one changed, so the axis always ends up matching the
  // whole page.
  auto ticks = [this] {
    axis_.Ticks.Visible = ticksVisible->isChecked();
    axis_.TickLength = tickLength->value();
    axis_.TickInnerLength = tickInnerLength->value();
    axis_.MinorTickCount = minorTickCount->value();
    axis_.MinorTickLength = minorTickLength->value();
    chart_.Repaint();
  };
  connect(ticksVisible, &QCheckBox::toggled, this, ticks);
  for (QSpinBox* b : {tickLength, tickInnerLength, minorTickCount, minorTickLength})
    connect(b, &QSpinBox::valueChanged, this, ticks);
  // Works like the tick handler: one change writes the complete grid page to the axis.
  auto grid = [this] {
    axis_.Grid.Visible = gridVisible->isChecked();
    axis_.Grid.Color = gridColor->Color();
    axis_.Grid.Style = gridDotted->isChecked() ? psDot : psSolid;
    axis_.MinorGrid.Visible = minorGridVisible->isChecked();
    chart_.Repaint();
  };
  connect(gridVisible, &QCheckBox::toggled, this, grid);
  connect(gridDotted, &QCheckBox::toggled, this, grid);
  connect(minorGridVisible, &QCheckBox::toggled, this, grid);
  connect(gridColor, &TColorButton::colorPicked, this, grid);
  // Set after the connects, which works because the handlers look ChooseFont up at click time. A
  // replacement must be assigned after construction or this default overwrites it. getFont returns
  // a font on cancel as well, so the ok flag decides.
  ChooseFont = [](QFont& font, QWidget* owner) {
    bool ok = false;
    const QFont f = QFontDialog::getFont(&ok, font, owner);
    if (ok) font = f;
    return ok;
  };
  // The boxes were set before their handlers were connected, so the visibility and enabled states
  // that depend on them have to be set by hand once.
  linLog->setVisible(axis.Logarithmic());
  minDecade->setEnabled(axis.MinDecadeOn);
  decShift->setEnabled(!axis.MinDecadeOn);
  Refresh();
}

// Keeps axis and read-only field in step; the field has no handler of its own, so a format set
// elsewhere would not show here.
void AxisEditor::ApplyValueFormat(const std::string& format) {
  axis_.ValueFormat = format;
  valueFormat->setText(QString::fromStdString(format));
  chart_.Repaint();
}

// On a linear axis the new option is just stored and takes effect once the axis becomes
// logarithmic.
void AxisEditor::ApplyIfLog() {
  if (axis_.Logarithmic()) axis_.ApplyRangeChange();
}

// Must be called after a change of the title caption or font; the labels font does not affect it.
void AxisEditor::Refresh() {
  // The text's bottom on y 20, as the chart draws a title against its axis.
  preview->setPixmap(
      HtmlTextPreview(axis_.TitleFont.ToQFont(), Qt::black, axis_.TitleCaption, QSize(360, 40), 20));
}

// Empty by default, in which case ShowAxisEditor falls back to exec().
std::function<void(AxisEditor&)> AxisEditor::ModalRun;

void ShowAxisEditor(Chart& chart, ChartAxis& axis, const QString& caption) {
  // Tested before the editor is built, since the constructor already reads the axis.
  if (!chart.OwnsAxis(&axis)) return;
  AxisEditor editor(chart, axis, &chart);
  if (!caption.isEmpty()) editor.setWindowTitle(caption);
  if (AxisEditor::ModalRun)
    AxisEditor::ModalRun(editor);
  else
    editor.exec();
  // The dialog's result code is not looked at: the handlers have already written the edits, so
  // Escape keeps them too. The widgets can still be read here because the editor lives until the
  // end of this function.
  chart.AxisBehind = editor.axisBehind->isChecked();
  axis.DrawRuler = editor.drawRuler->isChecked();
  chart.Repaint();
}
