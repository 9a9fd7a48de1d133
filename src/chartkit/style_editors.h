#pragma once
// The chart kit's small style editors: a pen, a brush and the marks (point
// labels) of a series. Each works on a copy and gives it back only on OK, so
// that a cancelled editor changes nothing. Every editor has a ModalRun hook:
// when set, it is called on the loaded editor instead of running it modally
// (tests), and its result stands for "OK".

#include <QDialog>
#include <functional>

#include "chartkit/chart_series.h"
#include "chartkit/chart_styles.h"

class QCheckBox;
class QComboBox;
class QFontComboBox;
class QSpinBox;
class TColorButton;

// Pen: shown, colour, style, width and end style.
class TPenDialog : public QDialog {
 public:
  explicit TPenDialog(const ChartPen& Pen, QWidget* parent = nullptr);
  ChartPen Result() const;

  QCheckBox* VisibleBox;
  TColorButton* ColorButton;
  QComboBox* StyleBox;
  QSpinBox* WidthBox;
  QComboBox* EndStyleBox;
  static std::function<bool(TPenDialog&)> ModalRun;

 private:
  ChartPen pen_;
};

// Brush: colour and fill pattern (the chart kit's eight brush styles).
class TBrushDialog : public QDialog {
 public:
  explicit TBrushDialog(const ChartBrush& Brush, QWidget* parent = nullptr);
  ChartBrush Result() const;

  TColorButton* ColorButton;
  QComboBox* StyleBox;
  static std::function<bool(TBrushDialog&)> ModalRun;

 private:
  void UpdateSwatches();
  ChartBrush brush_;
};

// Marks: shown, font (family, size, bold, italic, colour), background and frame.
class TMarksDialog : public QDialog {
 public:
  explicit TMarksDialog(const SeriesMarks& Marks, QWidget* parent = nullptr);
  SeriesMarks Result() const;

  QCheckBox* VisibleBox;
  QFontComboBox* FontBox;
  QSpinBox* SizeBox;
  QCheckBox* BoldBox;
  QCheckBox* ItalicBox;
  TColorButton* FontColorButton;
  QCheckBox* TransparentBox;
  TColorButton* BackColorButton;
  QCheckBox* FrameBox;
  static std::function<bool(TMarksDialog&)> ModalRun;

 private:
  SeriesMarks marks_;
};

// Run an editor on a style; the style takes the result only on OK (then true).
bool EditPen(ChartPen& Pen, QWidget* Parent);
bool EditBrush(ChartBrush& Brush, QWidget* Parent);
bool EditMarks(SeriesMarks& Marks, QWidget* Parent);
