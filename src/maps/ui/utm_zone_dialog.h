#pragma once

#include <QDialog>

class Chart;
class QCheckBox;
class QComboBox;
class QSpinBox;

// The "UTM zone" dialog: the zone of the project's coordinates by number, by
// country or by a right click on the chart of the zones, and whether the
// coordinates are kilometres.
class Tutmfrm : public QDialog {
  Q_OBJECT
 public:
  explicit Tutmfrm(QWidget* parent = nullptr);
  QSpinBox* SpinEdit1 = nullptr;   // the zone, negative in the south
  QCheckBox* CheckBox1 = nullptr;  // "km/m units"
  QComboBox* ComboBox1 = nullptr;  // countries
  Chart* Chart1 = nullptr;
  // A right click at (zone axis value, latitude).
  void PickZone(double x, double y);
};

// Zone a country item selects (item 0 "Not available": 0).
int CountryZone(int Item);
int CountryCount();

// The callers' round: the dialog with UtmZone, then UtmZone and the length
// factor (1000 for kilometres, else 1) from it. False when cancelled.
bool AskUtmZone(QWidget* Parent, double& Factor);
