#include "exchange/ui/nemfis_windows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>

#include "core/file_types.h"
#include "core/globals.h"
#include "core/missing_value.h"
#include "core/number_text.h"
#include "core/prompt.h"

namespace {

QTableWidgetItem* Fixed(const QString& text) {
  auto* item = new QTableWidgetItem(text);
  item->setFlags(item->flags() & ~Qt::ItemIsEditable);
  item->setTextAlignment(Qt::AlignCenter);
  return item;
}

}  // namespace

Tnemfrm::Tnemfrm(const ProfileData& Profile, QWidget* parent) : QDialog(parent), profile_(Profile) {
  setWindowTitle("Export nemfis results");
  auto* layout = new QHBoxLayout(this);
  auto* data = new QGroupBox("Data");
  auto* dataLayout = new QVBoxLayout(data);
  AdvStringGrid1 = new QTableWidget(0, 3);
  AdvStringGrid1->setHorizontalHeaderLabels({"#", "frq", "write"});
  AdvStringGrid1->verticalHeader()->hide();
  dataLayout->addWidget(AdvStringGrid1);
  CheckBox1 = new QCheckBox("app.res");
  CheckBox2 = new QCheckBox("phase");
  CheckBox3 = new QCheckBox("Re");
  CheckBox4 = new QCheckBox("Im");
  CheckBox1->setChecked(true);
  CheckBox2->setChecked(true);
  for (QCheckBox* b : {CheckBox1, CheckBox2, CheckBox3, CheckBox4}) dataLayout->addWidget(b);
  layout->addWidget(data);
  auto* model = new QGroupBox("Model");
  auto* modelLayout = new QVBoxLayout(model);
  AdvStringGrid2 = new QTableWidget(1, 2);
  AdvStringGrid2->setHorizontalHeaderLabels({"#", "depth"});
  AdvStringGrid2->verticalHeader()->hide();
  modelLayout->addWidget(AdvStringGrid2);
  ComboBox1 = new QComboBox;
  modelLayout->addWidget(ComboBox1);
  auto* save = new QPushButton("Save");
  modelLayout->addWidget(save);
  layout->addWidget(model);
  connect(AdvStringGrid2, &QTableWidget::cellChanged, this, [this](int r, int c) { DepthEdited(r, c); });
  connect(save, &QPushButton::clicked, this, [this] {
    const QString name = QFileDialog::getSaveFileName(this, QString(), QString(), "Nemfis database (*.dat)");
    if (!name.isEmpty()) WriteChosen(name);
  });
  FormShow();
}

void Tnemfrm::showEvent(QShowEvent* e) {
  FormShow();
  QDialog::showEvent(e);
}

void Tnemfrm::FormShow() {
  filling_ = true;
  if (AdvStringGrid2->rowCount() == 0) AdvStringGrid2->setRowCount(1);
  AdvStringGrid2->setItem(0, 0, Fixed("1"));
  const StationData* first = profile_.AllStations.empty() ? nullptr : &profile_.AllStations[0];
  const bool appRes = first && first->Setup.Mode == 5 && first->AppResFilter >= 1000;
  CheckBox1->setEnabled(appRes);
  if (!appRes) CheckBox1->setChecked(false);
  ComboBox1->clear();
  for (const char* name : ParamNames) ComboBox1->addItem(name);
  ComboBox1->setCurrentIndex(0);
  AdvStringGrid1->setRowCount(static_cast<int>(profile_.Times.size()));
  for (int k = 0; k < AdvStringGrid1->rowCount(); ++k) {
    AdvStringGrid1->setItem(k, 0, Fixed(QString::number(k + 1)));
    AdvStringGrid1->setItem(
        k, 1, Fixed(QString::fromStdString(FloatToStrFixed(1.0 / profile_.Times[static_cast<size_t>(k)], 1, true))));
    auto* box = new QTableWidgetItem;
    box->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    box->setCheckState(Qt::Unchecked);
    AdvStringGrid1->setItem(k, 2, box);
  }
  filling_ = false;
}

void Tnemfrm::DepthEdited(int row, int column) {
  if (filling_ || column != 1) return;
  QTableWidgetItem* item = AdvStringGrid2->item(row, column);
  if (!item) return;
  const double d = StrToFloatOrMissing(item->text().toStdString(), true, 0, 0);
  filling_ = true;
  if (d == MissingValue || d > 1000) {
    item->setText(QString());  // refused: a number of at most 1000
  } else if (row == AdvStringGrid2->rowCount() - 1) {
    AdvStringGrid2->setRowCount(row + 2);
    AdvStringGrid2->setItem(row + 1, 0, Fixed(QString::number(row + 2)));
  }
  filling_ = false;
}

NemfisExportOptions Tnemfrm::Options() const {
  NemfisExportOptions o;
  o.AppRes = CheckBox1->isChecked();
  o.Phase = CheckBox2->isChecked();
  o.Re = CheckBox3->isChecked();
  o.Im = CheckBox4->isChecked();
  o.Param = ComboBox1->currentIndex();
  for (int r = 0; r < AdvStringGrid2->rowCount(); ++r) {
    const QTableWidgetItem* item = AdvStringGrid2->item(r, 1);
    const double d = item ? StrToFloatOrMissing(item->text().toStdString(), true, 0, 0) : MissingValue;
    if (d != MissingValue) o.Depths.push_back(d);
  }
  for (int k = 0; k < AdvStringGrid1->rowCount(); ++k)
    if (AdvStringGrid1->item(k, 2)->checkState() == Qt::Checked) o.Channels.push_back(k);
  return o;
}

bool Tnemfrm::WriteChosen(const QString& FileName) {
  std::string written, message;
  // Every station of the survey: progress in the status bar, Esc stops it.
  ExportProgress progress(WithExtension(FileName.toStdString(), ".dat"));
  if (!WriteNemfisDatabase(FileName.toStdString(), profile_, Options(), written, message, &progress)) {
    CurrentPrompt().ShowMessage(message);
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- converter

Tnemfconv::Tnemfconv(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Nemfis converter");
  auto* grid = new QGridLayout(this);
  const struct {
    const char* label;
    const char* filter;
    QLineEdit** edit;
  } files[3] = {{"NEMPR MOD", "Nemphis inversion file(*.nempr)", &abcFileOpenEdit1},
                {"IN-PHASE PPM", "In-phase PPM (*.dat)", &abcFileOpenEdit2},
                {"QUADRATURE PPM", "Quadrature PPM (*.dat)", &abcFileOpenEdit3}};
  for (int i = 0; i < 3; ++i) {
    grid->addWidget(new QLabel(files[i].label), i, 0);
    *files[i].edit = new QLineEdit;
    grid->addWidget(*files[i].edit, i, 1);
    auto* browse = new QToolButton;
    browse->setText("...");
    grid->addWidget(browse, i, 2);
    QLineEdit* edit = *files[i].edit;
    const QString filter = files[i].filter;
    connect(browse, &QToolButton::clicked, this, [this, edit, filter] {
      const QString name = QFileDialog::getOpenFileName(this, QString(), edit->text(), filter);
      if (!name.isEmpty()) edit->setText(name);
    });
  }
  ComboBox1 = new QComboBox;
  ComboBox1->addItems({"Full", "In-Phase", "Quadrature"});
  ComboBox1->setCurrentIndex(2);
  grid->addWidget(new QLabel("ABS type"), 3, 0);
  grid->addWidget(ComboBox1, 3, 1);
  CheckBox2 = new QCheckBox("Correct Q");
  CheckBox1 = new QCheckBox("With phases");
  grid->addWidget(CheckBox2, 4, 1);
  grid->addWidget(CheckBox1, 5, 1);
  auto* convert = new QPushButton("CONVERT");
  grid->addWidget(convert, 6, 1);
  connect(convert, &QPushButton::clicked, this, [this] { Button1Click(); });
}

void Tnemfconv::Button1Click() {
  for (QLineEdit* e : {abcFileOpenEdit1, abcFileOpenEdit2, abcFileOpenEdit3})
    if (!QFileInfo::exists(e->text())) {
      CurrentPrompt().ShowMessage("File not found: " + e->text().toStdString());
      return;
    }
  const QString name = QFileDialog::getSaveFileName(this, QString(), QString(), "NEMPR file (*.nempr)");
  if (!name.isEmpty()) ConvertTo(name);
}

bool Tnemfconv::ConvertTo(const QString& FileName) {
  NemfisConversion o;
  o.AbsType = ComboBox1->currentIndex();
  o.CorrectQ = CheckBox2->isChecked();
  o.WithPhases = CheckBox1->isChecked();
  o.ResponsePart = ResponsePartMode;
  std::string written, message;
  if (!ConvertNemfisFiles(abcFileOpenEdit1->text().toStdString(), abcFileOpenEdit2->text().toStdString(),
                          abcFileOpenEdit3->text().toStdString(), o, FileName.toStdString(), written, message)) {
    CurrentPrompt().ShowMessage(message);
    return false;
  }
  return true;
}
