/*
 * Lets the user edit a pen, a brush or the marks of a series in a modal dialog. The path is the
 * same for all three: the constructor keeps a copy of the style and loads the widgets from it, and
 * Result() starts from that copy and overwrites what the widgets cover. EditWith joins the two
 * ends and assigns the result to the caller's style after acceptance. Special colours are replaced
 * for display, so the pen and brush compare the button with the shown colour to tell whether it
 * changed.
 */
#include "chartkit/style_editors.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QPainter>
#include <QPixmap>
#include <QSpinBox>
#include <algorithm>

#include "chartkit/color_button.h"

namespace {

QDialogButtonBox* OkCancel(QDialog* dialog) {
  // Created without a parent; the form layout that takes it as a row gives it to the dialog, which
  // then deletes it.
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  return buttons;
}

// The colour a colour button shows for a style colour: the special
// "series colour" and "none" have no colour of their own.
ChartColor ShownColor(ChartColor c) {
  if (c == kColorDefault) return kColorBlack;
  if (c == kColorNone) return kColorWhite;
  return c;
}

// Runs an editor on a copy of a style; the style takes the result on OK only.
template <class Dialog, class Style>
bool EditWith(Style& style, QWidget* parent) {
  Dialog dialog(style, parent);
  // A set hook replaces exec() entirely, and its return value alone decides whether the style is
  // taken.
  const bool ok = Dialog::ModalRun ? Dialog::ModalRun(dialog) : dialog.exec() == QDialog::Accepted;
  // Result() reads the widgets, so it has to run while the dialog object still exists; closing the
  // dialog does not destroy them.
  if (ok) style = dialog.Result();
  return ok;
}

}  // namespace

// ---------------------------------------------------------------- pen

std::function<bool(TPenDialog&)> TPenDialog::ModalRun;

// Loads the widgets from the pen; those that take a number are clamped first, so a value outside
// the range is shown as the nearest end and is given back that way on OK. A width of 25, for
// example, becomes 20.
TPenDialog::TPenDialog(const ChartPen& Pen, QWidget* parent) : QDialog(parent), pen_(Pen) {
  setWindowTitle("Pen editor");
  auto* form = new QFormLayout(this);
  VisibleBox = new QCheckBox("Visible");
  VisibleBox->setChecked(Pen.Visible);
  form->addRow(VisibleBox);
  ColorButton = new TColorButton;
  ColorButton->SetColor(ShownColor(Pen.Color));
  form->addRow("Colour", ColorButton);
  StyleBox = new QComboBox;
  // The item index is used directly as the style number here and in Result(), so the order of the
  // names must follow the pen style constants up to psInsideFrame.
  StyleBox->addItems({"Solid", "Dash", "Dot", "Dash dot", "Dash dot dot", "Clear", "Inside frame"});
  StyleBox->setCurrentIndex(std::clamp(Pen.Style, 0, static_cast<int>(psInsideFrame)));
  form->addRow("Style", StyleBox);
  WidthBox = new QSpinBox;
  WidthBox->setRange(0, 20);
  WidthBox->setValue(std::clamp(Pen.Width, 0, 20));
  form->addRow("Width", WidthBox);
  EndStyleBox = new QComboBox;
  // The index is stored as EndStyle, so reordering these names would change the meaning of saved
  // pens.
  EndStyleBox->addItems({"Round", "Square", "Flat"});
  EndStyleBox->setCurrentIndex(std::clamp(Pen.EndStyle, 0, 2));
  form->addRow("Ends", EndStyleBox);
  form->addRow(OkCancel(this));
}

ChartPen TPenDialog::Result() const {
  // Starting from the kept copy preserves a special colour whose button was left alone.
  ChartPen p = pen_;
  p.Visible = VisibleBox->isChecked();
  // A pen drawn in the series colour stays so until the user picks a colour.
  if (ColorButton->Color() != ShownColor(pen_.Color)) p.Color = ColorButton->Color();
  p.Style = StyleBox->currentIndex();
  p.Width = WidthBox->value();
  p.EndStyle = EndStyleBox->currentIndex();
  return p;
}

bool EditPen(ChartPen& Pen, QWidget* Parent) { return EditWith<TPenDialog>(Pen, Parent); }

// ---------------------------------------------------------------- brush

std::function<bool(TBrushDialog&)> TBrushDialog::ModalRun;

// Same scheme as the pen editor, but the pattern list also carries a small picture for each entry,
// which depends on the colour button.
TBrushDialog::TBrushDialog(const ChartBrush& Brush, QWidget* parent) : QDialog(parent), brush_(Brush) {
  setWindowTitle("Brush editor");
  auto* form = new QFormLayout(this);
  ColorButton = new TColorButton;
  ColorButton->SetColor(ShownColor(Brush.Color));
  form->addRow("Colour", ColorButton);
  StyleBox = new QComboBox;
  StyleBox->setIconSize(QSize(32, 16));
  // The index is both the stored style number and the style that UpdateSwatches() paints, so the
  // order must follow the brush style constants up to bsDiagCross.
  StyleBox->addItems({"Solid", "Clear", "Horizontal", "Vertical", "Diagonal", "Back diagonal", "Cross",
                      "Diagonal cross"});
  StyleBox->setCurrentIndex(std::clamp(Brush.Style, 0, static_cast<int>(bsDiagCross)));
  form->addRow("Pattern", StyleBox);
  form->addRow(OkCancel(this));
  connect(ColorButton, &TColorButton::colorPicked, this, [this] { UpdateSwatches(); });
  // The first swatches are drawn by hand, since no colour has been picked yet; the list must be
  // filled before this, because the loop runs over its items.
  UpdateSwatches();
}

void TBrushDialog::UpdateSwatches() {
  // Each pattern is shown in the chosen colour, as it will fill.
  for (int i = 0; i < StyleBox->count(); ++i) {
    QPixmap swatch(32, 16);
    swatch.fill(Qt::white);
    QPainter p(&swatch);
    p.setPen(Qt::gray);
    p.setBrush(ChartBrush{ColorButton->Color(), i}.ToQBrush());
    // A one-pixel outline adds a pixel to the right and bottom, so 31 by 15 exactly fills the 32
    // by 16 picture.
    p.drawRect(0, 0, 31, 15);
    // Painting has to end before the pixmap is handed on to the icon.
    p.end();
    StyleBox->setItemIcon(i, QIcon(swatch));
  }
}

ChartBrush TBrushDialog::Result() const {
  ChartBrush b = brush_;
  // A brush stored as kColorNone is shown white; an untouched button is still white here, so
  // kColorNone survives.
  if (ColorButton->Color() != ShownColor(brush_.Color)) b.Color = ColorButton->Color();
  b.Style = StyleBox->currentIndex();
  return b;
}

bool EditBrush(ChartBrush& Brush, QWidget* Parent) { return EditWith<TBrushDialog>(Brush, Parent); }

// ---------------------------------------------------------------- marks

std::function<bool(TMarksDialog&)> TMarksDialog::ModalRun;

// Loads the marks into the widgets and ties the background and frame controls to the transparency
// box.
TMarksDialog::TMarksDialog(const SeriesMarks& Marks, QWidget* parent) : QDialog(parent), marks_(Marks) {
  setWindowTitle("Marks editor");
  auto* form = new QFormLayout(this);
  VisibleBox = new QCheckBox("Visible");
  VisibleBox->setChecked(Marks.Visible);
  form->addRow(VisibleBox);
  FontBox = new QFontComboBox;
  FontBox->setCurrentFont(QFont(QString::fromStdString(Marks.Font.Name)));
  form->addRow("Font", FontBox);
  SizeBox = new QSpinBox;
  SizeBox->setRange(1, 200);
  // A stored size of 0 is shown, and given back on OK, as 1.
  SizeBox->setValue(std::clamp(Marks.Font.Size, 1, 200));
  form->addRow("Size", SizeBox);
  BoldBox = new QCheckBox("Bold");
  BoldBox->setChecked(Marks.Font.Bold);
  ItalicBox = new QCheckBox("Italic");
  ItalicBox->setChecked(Marks.Font.Italic);
  form->addRow(BoldBox, ItalicBox);
  FontColorButton = new TColorButton;
  FontColorButton->SetColor(Marks.Font.Color);
  form->addRow("Text colour", FontColorButton);
  TransparentBox = new QCheckBox("Transparent");
  TransparentBox->setChecked(Marks.Transparent);
  form->addRow(TransparentBox);
  BackColorButton = new TColorButton;
  BackColorButton->SetColor(Marks.Brush.Color == kColorNone ? kColorWhite : Marks.Brush.Color);
  form->addRow("Background", BackColorButton);
  FrameBox = new QCheckBox("Frame");
  FrameBox->setChecked(Marks.Frame.Visible);
  form->addRow(FrameBox);
  // Background and frame are drawn only behind an opaque mark.
  const auto opaque = [this](bool transparent) {
    // Disabling only blocks input: both widgets keep their values, and Result() reads them for a
    // transparent mark too.
    BackColorButton->setEnabled(!transparent);
    FrameBox->setEnabled(!transparent);
  };
  connect(TransparentBox, &QCheckBox::toggled, this, opaque);
  // The box was checked before the signal was connected, so the starting state has to be applied
  // once by hand.
  opaque(Marks.Transparent);
  form->addRow(OkCancel(this));
}

SeriesMarks TMarksDialog::Result() const {
  SeriesMarks m = marks_;
  m.Visible = VisibleBox->isChecked();
  QFont font = FontBox->currentFont();
  // Without a family from the font box, the stored name is kept.
  if (font.family().isEmpty()) font.setFamily(QString::fromStdString(m.Font.Name));
  font.setPointSize(SizeBox->value());
  font.setBold(BoldBox->isChecked());
  font.setItalic(ItalicBox->isChecked());
  // Underline and strike-out have no widget, so they are carried over from the old style through
  // the QFont.
  font.setUnderline(m.Font.Underline);
  font.setStrikeOut(m.Font.StrikeOut);
  SetChartFontFrom(font, m.Font);
  // A QFont holds no colour, so the text colour is set separately.
  m.Font.Color = FontColorButton->Color();
  m.Transparent = TransparentBox->isChecked();
  // The single background button feeds three fields, which are therefore equal after OK.
  m.Brush.Color = m.BackColor = m.Color = BackColorButton->Color();
  m.Frame.Visible = FrameBox->isChecked();
  return m;
}

bool EditMarks(SeriesMarks& Marks, QWidget* Parent) { return EditWith<TMarksDialog>(Marks, Parent); }
