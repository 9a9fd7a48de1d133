// The series editor ("Graphic editor"): colour, line (width and dashes),
// pointer and, for series that carry error values, the "Error gates" check box.

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QSpinBox>

#include "chartkit/chart.h"

void Chart::ShowSeriesEditor(ChartSeries& s) {
  QDialog dialog(this);
  dialog.setWindowTitle("Graphic editor");
  auto* form = new QFormLayout(&dialog);
  auto* colour = new QPushButton("Colour...");
  QObject::connect(colour, &QPushButton::clicked, &dialog, [&]() {
    const QColor c = QColorDialog::getColor(ToQColor(s.SeriesColor), &dialog);
    if (c.isValid()) {
      s.SeriesColor = FromQColor(c);
      s.Repaint();
    }
  });
  form->addRow("Colour", colour);
  auto* lineVisible = new QCheckBox;
  lineVisible->setChecked(s.Pen.Visible);
  auto* lineWidth = new QSpinBox;
  lineWidth->setRange(0, 20);
  lineWidth->setValue(s.Pen.Width);
  form->addRow("Line", lineVisible);
  form->addRow("Line width", lineWidth);
  auto* lineStyle = new QComboBox;
  lineStyle->addItems({"Solid", "Dash", "Dot", "Dash dot", "Dash dot dot"});
  lineStyle->setCurrentIndex(s.Pen.Style >= psSolid && s.Pen.Style <= psDashDotDot ? s.Pen.Style : -1);
  form->addRow("Line style", lineStyle);
  auto* pointer = new QCheckBox;
  pointer->setChecked(s.Pointer.Visible);
  auto* style = new QComboBox;
  style->addItems({"Rectangle", "Circle", "Triangle", "Down triangle", "Cross", "Diagonal cross", "Star",
                   "Diamond", "Small dot", "Nothing", "Left triangle", "Right triangle"});
  style->setCurrentIndex(std::clamp(s.Pointer.Style, 0, 11));
  auto* size = new QSpinBox;
  size->setRange(0, 50);
  size->setValue(s.Pointer.HorizSize);
  form->addRow("Pointer", pointer);
  form->addRow("Style", style);
  form->addRow("Size", size);
  auto* gates = new QCheckBox("Error gates");
  gates->setChecked(s.ErrorGates);
  gates->setVisible(s.FindValueList("StdError") >= 0);
  form->addRow(gates);
  QObject::connect(lineVisible, &QCheckBox::toggled, &dialog, [&](bool on) {
    s.Pen.Visible = on;
    s.Repaint();
  });
  QObject::connect(lineWidth, &QSpinBox::valueChanged, &dialog, [&](int v) {
    s.Pen.Width = v;
    s.Repaint();
  });
  QObject::connect(lineStyle, &QComboBox::currentIndexChanged, &dialog, [&](int v) {
    if (v < 0) return;
    s.Pen.Style = v;
    s.Repaint();
  });
  QObject::connect(pointer, &QCheckBox::toggled, &dialog, [&](bool on) {
    s.Pointer.Visible = on;
    s.Repaint();
  });
  QObject::connect(style, &QComboBox::currentIndexChanged, &dialog, [&](int v) {
    s.Pointer.Style = v;
    s.Repaint();
  });
  QObject::connect(size, &QSpinBox::valueChanged, &dialog, [&](int v) {
    s.Pointer.HorizSize = s.Pointer.VertSize = v;
    s.Repaint();
  });
  QObject::connect(gates, &QCheckBox::toggled, &dialog, [&](bool on) {
    s.ErrorGates = on;
    s.Repaint();
  });
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  form->addRow(buttons);
  dialog.exec();
}
