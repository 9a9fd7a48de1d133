#include "exchange/ui/segy_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/number_text.h"
#include "core/prompt.h"
#include "exchange/segy_export.h"
#include "exchange/spreadsheet_report.h"

Tsgyfrm::Tsgyfrm(const arStationData& Stations, QWidget* parent) : QDialog(parent), stations_(Stations) {
  setWindowTitle("SegY export");
  setWindowFlag(Qt::Tool);
  auto* grid = new QGridLayout(this);
  Edit1 = new QLineEdit("1");
  CheckBox1 = new QCheckBox("Logarithms");
  CheckBox2 = new QCheckBox("XY coordinates");
  ComboBox1 = new QComboBox;
  for (const char* name : ParamNames) ComboBox1->addItem(name);
  ComboBox1->setCurrentIndex(0);
  grid->addWidget(new QLabel("Depth step, meters"), 0, 0);
  grid->addWidget(Edit1, 0, 1);
  grid->addWidget(CheckBox1, 1, 0, 1, 2);
  grid->addWidget(CheckBox2, 2, 0, 1, 2);
  grid->addWidget(new QLabel("Parameter"), 3, 0);
  grid->addWidget(ComboBox1, 3, 1);
  auto* ok = new QPushButton("Ok");
  grid->addWidget(ok, 4, 1);
  connect(ok, &QPushButton::clicked, this, [this] { Button1Click(); });
}

void Tsgyfrm::Button1Click() {
  // The step is checked before the file is asked for: a step refused after
  // the user has picked a place would waste the choice.
  std::string bytes, message;
  if (!BuildSegy(stations_, Options(), bytes, message)) {
    CurrentPrompt().ShowMessage(message);
    Edit1->setFocus();
    Edit1->selectAll();
    return;
  }
  const QString name = QFileDialog::getSaveFileName(this, QString(), QString(), "SEGY files (*.sgy)");
  if (name.isEmpty()) return;
  WriteChosen(name);
}

SegyOptions Tsgyfrm::Options() const {
  SegyOptions o;
  o.Param = ComboBox1->currentIndex();
  o.Step = StrToFloatOrMissing(Edit1->text().toStdString(), true, 0, 0);
  o.Logarithms = CheckBox1->isChecked();
  o.XYCoordinates = CheckBox2->isChecked();
  return o;
}

bool Tsgyfrm::WriteChosen(const QString& FileName) {
  const SegyOptions o = Options();
  const std::string file = WithExtension(FileName.toStdString(), ".sgy");
  std::string message;
  // A long line takes a while: progress in the status bar, Esc stops it.
  ExportProgress progress(file);
  if (!WriteSegy(file, stations_, o, message, &progress)) {
    CurrentPrompt().ShowMessage(message);
    return false;
  }
  written_ = QString::fromStdString(file);
  accept();
  return true;
}
