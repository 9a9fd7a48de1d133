#include "app/gem_settings_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TGemSettingsDialog::TGemSettingsDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("gemfrm");
  setWindowTitle("Settings");
  auto* form = new QFormLayout;
  label1_ = new QLabel("Select line", this);
  comboBox1_ = new QComboBox(this);
  comboBox1_->setObjectName("ComboBox1");
  form->addRow(label1_, comboBox1_);
  label3_ = new QLabel("Step", this);
  edit1_ = new QLineEdit("1", this);
  edit1_->setObjectName("Edit1");
  form->addRow(label3_, edit1_);
  edit2_ = new QLineEdit("1", this);
  edit2_->setObjectName("Edit2");
  form->addRow(new QLabel("Height", this), edit2_);
  edit4_ = new QLineEdit("1", this);
  edit4_->setObjectName("Edit4");
  form->addRow(new QLabel("Tx-Rx spacing ", this), edit4_);
  comboBox2_ = new QComboBox(this);
  comboBox2_->setObjectName("ComboBox2");
  comboBox2_->addItems({"Z-Z", "Y-Y"});
  form->addRow(new QLabel("Configuration", this), comboBox2_);
  label4_ = new QLabel("Mul by factor", this);
  edit3_ = new QLineEdit("1", this);
  edit3_->setObjectName("Edit3");
  form->addRow(label4_, edit3_);
  checkBox2_ = new QCheckBox("Phase mul  (-1)", this);
  checkBox2_->setObjectName("CheckBox2");
  checkBox1_ = new QCheckBox("Include phase", this);
  checkBox1_->setObjectName("CheckBox1");
  checkBox1_->setChecked(true);
  auto* ok = new QPushButton("Ok", this);
  ok->setObjectName("Button1");
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(checkBox2_);
  layout->addWidget(checkBox1_);
  layout->addWidget(ok);
}

void TGemSettingsDialog::Load(const Tgemfrm& s) {
  label1_->setText(QString::fromStdString(s.Label1));
  comboBox1_->clear();
  for (const std::string& item : s.ComboBox1Items) comboBox1_->addItem(QString::fromStdString(item));
  const int chosen = comboBox1_->findText(QString::fromStdString(s.ComboBox1));
  if (chosen >= 0) comboBox1_->setCurrentIndex(chosen);
  comboBox1_->setEnabled(s.ComboBox1Enabled);
  edit1_->setText(QString::fromStdString(s.Edit1));
  edit2_->setText(QString::fromStdString(s.Edit2));
  edit3_->setText(QString::fromStdString(s.Edit3));
  edit4_->setText(QString::fromStdString(s.Edit4));
  comboBox2_->setCurrentIndex(s.ComboBox2 == 1 ? 1 : 0);
  checkBox2_->setText(QString::fromStdString(s.CheckBox2Caption));
  checkBox2_->setChecked(s.CheckBox2);
  checkBox1_->setChecked(s.CheckBox1);
  for (QWidget* w : {static_cast<QWidget*>(label3_), static_cast<QWidget*>(edit1_), static_cast<QWidget*>(label4_),
                     static_cast<QWidget*>(edit3_)})
    w->setVisible(s.StepAndFactorShown);
}

void TGemSettingsDialog::Store(Tgemfrm& s) const {
  s.ComboBox1 = comboBox1_->currentText().toStdString();
  s.Edit1 = edit1_->text().toStdString();
  s.Edit2 = edit2_->text().toStdString();
  s.Edit3 = edit3_->text().toStdString();
  s.Edit4 = edit4_->text().toStdString();
  s.ComboBox2 = comboBox2_->currentIndex();
  s.CheckBox2 = checkBox2_->isChecked();
  s.CheckBox1 = checkBox1_->isChecked();
}

std::function<bool(TGemSettingsDialog&)> TGemSettingsDialog::ModalRun;

bool QtGemSettingsAsker::Ask(Tgemfrm& Settings) {
  TGemSettingsDialog dialog(parent_);
  dialog.Load(Settings);
  const bool ok = TGemSettingsDialog::ModalRun ? TGemSettingsDialog::ModalRun(dialog)
                                               : dialog.exec() == QDialog::Accepted;
  if (!ok) return false;
  dialog.Store(Settings);
  return true;
}
