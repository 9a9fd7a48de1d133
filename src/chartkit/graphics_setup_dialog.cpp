#include "chartkit/graphics_setup_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include "chartkit/chart.h"
#include "chartkit/chart_text.h"
#include "chartkit/color_button.h"
#include "chartkit/curve_set.h"

TsetMG::TsetMG(multigraph* set, QWidget* parent) : QDialog(parent), mg(set) {
  setWindowTitle("Graphics setup");
  auto* top = new QVBoxLayout(this);
  auto* styleRow = new QHBoxLayout;
  styleRow->addWidget(new QLabel("  Style"));
  ComboBox1 = new QComboBox;
  ComboBox1->addItems({"Interpolate", "Constant", "Random"});
  ComboBox1->setToolTip("Sets way how colors assigned to graphics");
  styleRow->addWidget(ComboBox1);
  top->addLayout(styleRow);

  GroupBox9 = new QGroupBox(" Palette");
  GroupBox9->setToolTip("Colors for  interpolate palette");
  auto* pg = new QGridLayout(GroupBox9);
  const char* keyNames[4] = {"  Min color", "  1/3 color", "  2/3 color", "  Max color"};
  TColorButton** keys[4] = {&abcColorComboBox1, &abcColorComboBox2, &abcColorComboBox3, &abcColorComboBox4};
  for (int k = 0; k < 4; ++k) {
    KeyLabels[k] = new QLabel(keyNames[k]);
    *keys[k] = new TColorButton;
    pg->addWidget(KeyLabels[k], k, 0);
    pg->addWidget(*keys[k], k, 1);
  }
  abcColorComboBox8 = new TColorButton;
  pg->addWidget(abcColorComboBox8, 0, 2);
  top->addWidget(GroupBox9);

  auto* fixed = new QGridLayout;
  const char* rowNames[3] = {"          Line", "          Pointer", "          Border"};
  const char* hints[3] = {"Lines color", "Pointers filling color", "Color of pointer border"};
  QCheckBox** checks[3] = {&CheckBox1, &CheckBox2, &CheckBox3};
  TColorButton** combos[3] = {&abcColorComboBox5, &abcColorComboBox6, &abcColorComboBox7};
  for (int k = 0; k < 3; ++k) {
    *checks[k] = new QCheckBox;
    (*checks[k])->setToolTip("Apply");
    *combos[k] = new TColorButton;
    (*combos[k])->setToolTip(hints[k]);
    fixed->addWidget(new QLabel(rowNames[k]), k, 0);
    fixed->addWidget(*checks[k], k, 1);
    fixed->addWidget(*combos[k], k, 2);
  }
  top->addLayout(fixed);

  auto* steps = new QHBoxLayout;
  CheckBox4 = new QCheckBox("Steps");
  CheckBox4->setToolTip("Interpolated or stepped mode");
  SpinEdit1 = new QSpinBox;
  SpinEdit1->setRange(2, 20);
  SpinEdit1->setValue(4);
  SpinEdit1->setToolTip("Number of steps in color palette");
  SpeedButton1 = new QToolButton;
  SpeedButton1->setText("...");
  SpeedButton1->setToolTip("Addition graphic settings");
  steps->addWidget(CheckBox4);
  steps->addWidget(SpinEdit1);
  steps->addStretch();
  steps->addWidget(SpeedButton1);
  top->addLayout(steps);

  auto* buttons = new QHBoxLayout;
  Button2 = new QPushButton("Default");
  Button3 = new QPushButton("Close");
  buttons->addStretch();
  buttons->addWidget(Button2);
  buttons->addWidget(Button3);
  top->addLayout(buttons);

  connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this] { ComboBox1Change(); });
  for (QCheckBox* c : {CheckBox1, CheckBox2, CheckBox3, CheckBox4})
    connect(c, &QCheckBox::toggled, this, [this] { CheckBoxChange(); });
  for (TColorButton* b : {abcColorComboBox1, abcColorComboBox2, abcColorComboBox3, abcColorComboBox4,
                          abcColorComboBox5, abcColorComboBox6, abcColorComboBox7, abcColorComboBox8})
    connect(b, &TColorButton::colorPicked, this, [this] { StoreAndRebuild(); });
  connect(SpinEdit1, &QSpinBox::valueChanged, this, [this] {
    if (!SpinEdit1->text().isEmpty()) StoreAndRebuild();
  });
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
  connect(Button3, &QPushButton::clicked, this, [this] {
    Rebuild();
    accept();
  });
  connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
}

void TsetMG::LoadFromMultigraph() {
  if (!mg) return;
  loading_ = true;
  ComboBox1->setCurrentIndex(mg->ColorMode);
  abcColorComboBox1->SetColor(mg->KeyColors[0]);
  abcColorComboBox2->SetColor(mg->KeyColors[1]);
  abcColorComboBox3->SetColor(mg->KeyColors[2]);
  abcColorComboBox4->SetColor(mg->KeyColors[3]);
  abcColorComboBox8->SetColor(mg->ConstColor);
  CheckBox1->setChecked(mg->UseLineColor);
  abcColorComboBox5->SetColor(mg->LineColor);
  CheckBox2->setChecked(mg->UsePointerColor);
  abcColorComboBox6->SetColor(mg->PointerColor);
  CheckBox3->setChecked(mg->UseBorderColor);
  abcColorComboBox7->SetColor(mg->BorderColor);
  CheckBox4->setChecked(!mg->Interpolated);
  SpinEdit1->setValue(mg->StepCount);
  loading_ = false;
  // The enabled states follow the values (and store nothing while hidden).
  ComboBox1Change();
  CheckBoxChange();
}

void TsetMG::StoreToMultigraph() {
  if (!mg) return;
  mg->ColorMode = ComboBox1->currentIndex();
  mg->KeyColors = {abcColorComboBox1->Color(), abcColorComboBox2->Color(), abcColorComboBox3->Color(),
                   abcColorComboBox4->Color()};
  mg->ConstColor = abcColorComboBox8->Color();
  mg->UseLineColor = CheckBox1->isChecked();
  mg->LineColor = abcColorComboBox5->Color();
  mg->UsePointerColor = CheckBox2->isChecked();
  mg->PointerColor = abcColorComboBox6->Color();
  mg->UseBorderColor = CheckBox3->isChecked();
  mg->BorderColor = abcColorComboBox7->Color();
  mg->Interpolated = !CheckBox4->isChecked();
  mg->StepCount = SpinEdit1->value();
}

void TsetMG::StoreAndRebuild() {
  if (loading_ || !isVisible() || !mg) return;
  StoreToMultigraph();
  Rebuild();
}

void TsetMG::Rebuild() {
  if (!mg) return;
  mg->Rebuild();
  if (mg->OnSetupChanged) mg->OnSetupChanged();
}

void TsetMG::ComboBox1Change() {
  const int mode = ComboBox1->currentIndex();
  TColorButton* keys[4] = {abcColorComboBox1, abcColorComboBox2, abcColorComboBox3, abcColorComboBox4};
  GroupBox9->setEnabled(mode != 2);
  for (TColorButton* k : keys) {
    k->setVisible(mode != 1);
    k->setEnabled(mode == 0);
  }
  KeyLabels[0]->setText(mode == 1 ? "  Color" : "  Min color");
  for (int k = 1; k < 4; ++k) KeyLabels[k]->setVisible(mode != 1);
  abcColorComboBox8->setVisible(mode == 1);
  CheckBox4->setEnabled(mode == 0);
  SpinEdit1->setEnabled(mode == 0 && CheckBox4->isChecked());
  StoreAndRebuild();
}

void TsetMG::CheckBoxChange() {
  abcColorComboBox5->setEnabled(CheckBox1->isChecked());
  abcColorComboBox6->setEnabled(CheckBox2->isChecked());
  abcColorComboBox7->setEnabled(CheckBox3->isChecked());
  SpinEdit1->setEnabled(ComboBox1->currentIndex() == 0 && CheckBox4->isChecked());
  StoreAndRebuild();
}

void TsetMG::Button2Click() {
  if (!mg) return;
  mg->ParamsFromText(mg->DefaultParams);
  mg->SeriesStyle = mg->DefaultSeriesStyle;
  Rebuild();
  LoadFromMultigraph();
  ComboBox1Change();
  CheckBoxChange();
}

void TsetMG::SpeedButton1Click() {
  if (!mg || mg->Series.empty() || !mg->Series[0]) return;
  ChartSeries* first = mg->Series[0];
  if (first->Owner()) first->Owner()->ShowSeriesEditor(*first);
  mg->LineColor = first->SeriesColor;
  mg->PointerColor = first->Pointer.Color;
  mg->BorderColor = first->Pointer.Pen.Color;
  abcColorComboBox5->SetColor(mg->LineColor);
  abcColorComboBox6->SetColor(mg->PointerColor);
  abcColorComboBox7->SetColor(mg->BorderColor);
  mg->SeriesStyle = SeriesStyleToText(*first);
  Rebuild();
}
