#pragma once
// The chart-title editor of the settings gesture: the title's tagged text
// (one line per text line), whether it shows, its font and colour, with a
// preview of the tagged text. Every control acts on the chart at once.

#include <QDialog>

class Chart;
class QCheckBox;
class QColor;
class QFont;
class QLabel;
class QPlainTextEdit;
class QPushButton;

class ChartTitleEditor : public QDialog {
  Q_OBJECT
 public:
  explicit ChartTitleEditor(Chart& chart, QWidget* parent = nullptr);

  QCheckBox* visible;
  QPlainTextEdit* text;
  QPushButton* fontButton;   // "Font..."
  QPushButton* colorButton;  // "Color..."
  QLabel* preview;

  // What the font and colour buttons do with the chosen font or colour.
  void ApplyFont(const QFont& font);
  void ApplyColor(const QColor& color);

 private:
  void Refresh();
  Chart& chart_;
};

// Modal title editor as a tool window with system menu, minimize and maximize buttons.
void ShowTitleEditor(Chart& chart);
