#pragma once
// The node dialog ("Node": position and fixed flag of one node) and the body
// dialog ("Body parameters": look, caption and physical parameters of one
// sub-polygon) of the polygon editor.

#include <QDialog>

#include "chartkit/chart_styles.h"
#include "editors/ui/polygon_chart.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

class Tndset : public QDialog {
  Q_OBJECT
 public:
  explicit Tndset(QWidget* parent = nullptr);
  QLineEdit* Edit1 = nullptr;  // X
  QLineEdit* Edit2 = nullptr;  // Z as the depth axis labels it
  QCheckBox* CheckBox1 = nullptr;
};

// Shows the node dialog for a node of the chart; on "Apply" x, z (model
// units) and fixed take the entries. A text that is not a number gives the
// missing value, which the editor then refuses.
bool ShowNodeDialog(TPolygonChart& chart, double& x, double& z, bool& fixed);

class TBsetup111 : public QDialog {
  Q_OBJECT
 public:
  explicit TBsetup111(QWidget* parent = nullptr);

  TPolygonChart* Chart = nullptr;
  int Body = 0, Sub = 0;

  QPushButton *Button7 = nullptr, *Button5 = nullptr, *Button1 = nullptr;
  QComboBox* ComboBox1 = nullptr;  // caption kind
  QLineEdit* Edit5 = nullptr;  // caption
  QLineEdit *Edit1 = nullptr, *Edit2 = nullptr, *Edit3 = nullptr, *Edit4 = nullptr;
  QCheckBox *CheckBox1 = nullptr, *CheckBox2 = nullptr, *CheckBox3 = nullptr, *CheckBox5 = nullptr;

  // The edited polygon's look until "Apply" stores it: the fill colour, the
  // outline pen (colour, style, width) and the brush, whose colour is the
  // pattern's and whose style is a plain brush style or an extended pattern.
  int FillColor = 0;
  ChartPen Pen;
  ChartBrush Brush;

  void FillBodyDialog();
  // "Apply": the look, the parameters that read as numbers and the caption
  // into the attributes (and the ticked parts of the look into all polygons).
  void Apply();
  // "As default": Apply, then the attributes become those of new polygons.
  void AsDefault();

 private:
  bool IsBase() const { return Body == 0 && Sub == 0; }
};
