#include "app/import_option_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "app/curve_selector_dialog.h"
#include "maps/ui/coordinates_dialog.h"

std::function<QAbstractButton*(QMessageBox&)> QtUsfProcessingAsker::ModalRun;
std::function<bool(TAmiraSettingsDialog&)> TAmiraSettingsDialog::ModalRun;

UsfProcessing QtUsfProcessingAsker::Ask() {
  QMessageBox box(QMessageBox::Question, "Confirm", "What kind of processing you wish to apply?", QMessageBox::NoButton,
                  parent_);
  QPushButton* deep = box.addButton("Deep process", QMessageBox::YesRole);
  QPushButton* shifts = box.addButton("Deep with shifts", QMessageBox::NoRole);
  QPushButton* averaging = box.addButton("Averaging", QMessageBox::RejectRole);
  box.setDefaultButton(deep);
  box.setEscapeButton(averaging);
  QAbstractButton* pressed = nullptr;
  if (ModalRun) {
    pressed = ModalRun(box);
  } else {
    box.exec();
    pressed = box.clickedButton();
  }
  if (pressed == deep) return UsfProcessing::Deep;
  if (pressed == shifts) return UsfProcessing::DeepWithShifts;
  return UsfProcessing::Averaging;
}

namespace {

QComboBox* List(QWidget* parent, const char* name, const char* const* items, int count, const char* hint = nullptr) {
  auto* box = new QComboBox(parent);
  box->setObjectName(name);
  for (int i = 0; i < count; ++i) box->addItem(items[i]);
  if (hint) box->setToolTip(hint);
  return box;
}

}  // namespace

TAmiraSettingsDialog::TAmiraSettingsDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("amfrm");
  setWindowTitle("Amira");
  auto* layout = new QVBoxLayout(this);
  auto* label = new QLabel(
      "Before loading all data channels must be normed\nto current, number of TX turns, RX area(only for \n"
      "receiver dipoles) and RX area(only for transmitter \ndipoles). Enable specified checkboxes, if data wasn't\n"
      "normed before.  All data converted by uV.\n",
      this);
  label->setObjectName("Label1");
  layout->addWidget(label);
  auto* group = new QGroupBox("Norming settings", this);
  auto* checks = new QVBoxLayout(group);
  checkBox1_ = new QCheckBox("Norm by current, (Am)", group);
  checkBox1_->setObjectName("CheckBox1");
  checkBox1_->setToolTip("Norm data by current if not normed and current values present in file");
  checkBox2_ = new QCheckBox("Norm by turns number", group);
  checkBox2_->setObjectName("CheckBox2");
  checkBox3_ = new QCheckBox("Norm by RX area (dipole)", group);
  checkBox3_->setObjectName("CheckBox3");
  checkBox3_->setChecked(true);
  checkBox4_ = new QCheckBox("Norm by TX area (dipole)", group);
  checkBox4_->setObjectName("CheckBox4");
  for (QCheckBox* b : {checkBox1_, checkBox2_, checkBox3_, checkBox4_}) checks->addWidget(b);
  layout->addWidget(group);
  auto* form = new QFormLayout;
  comboBox1_ = List(this, "ComboBox1", AmiraDataUnits, 6);
  comboBox2_ = List(this, "ComboBox2", AmiraTimeUnits, 4);
  comboBox3_ = List(this, "ComboBox3", AmiraComponents, 5,
                    "Choose EM component if file contains several components.\n"
                    "XYZ component is amplitude (X^2+Y^2+Z^2)^1/2");
  comboBox4_ = List(this, "ComboBox4", AmiraRepeats, 3);
  form->addRow("Data units", comboBox1_);
  form->addRow("Times units", comboBox2_);
  form->addRow("Components", comboBox3_);
  form->addRow("Repeats", comboBox4_);
  layout->addLayout(form);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->setObjectName("Buttons");
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  Load(Tamfrm{});
}

void TAmiraSettingsDialog::Load(const Tamfrm& s) {
  checkBox1_->setChecked(s.CheckBox1);
  checkBox2_->setChecked(s.CheckBox2);
  checkBox3_->setChecked(s.CheckBox3);
  checkBox4_->setChecked(s.CheckBox4);
  comboBox1_->setCurrentIndex(std::clamp(s.ComboBox1, 0, 5));
  comboBox2_->setCurrentIndex(std::clamp(s.ComboBox2, 0, 3));
  comboBox3_->setCurrentIndex(std::clamp(s.ComboBox3, 0, 4));
  comboBox4_->setCurrentIndex(std::clamp(s.ComboBox4, 0, 2));
}

void TAmiraSettingsDialog::Store(Tamfrm& s) const {
  s.CheckBox1 = checkBox1_->isChecked();
  s.CheckBox2 = checkBox2_->isChecked();
  s.CheckBox3 = checkBox3_->isChecked();
  s.CheckBox4 = checkBox4_->isChecked();
  s.ComboBox1 = comboBox1_->currentIndex();
  s.ComboBox2 = comboBox2_->currentIndex();
  s.ComboBox3 = comboBox3_->currentIndex();
  s.ComboBox4 = comboBox4_->currentIndex();
}

bool QtAmiraSettingsAsker::Ask(Tamfrm& Settings) {
  TAmiraSettingsDialog dialog(parent_);
  // Shown for an import under a caption of its own.
  dialog.setWindowTitle("Amira settings");
  dialog.Load(Settings);
  const bool ok = TAmiraSettingsDialog::ModalRun ? TAmiraSettingsDialog::ModalRun(dialog)
                                                 : dialog.exec() == QDialog::Accepted;
  // Cancel leaves the settings as they were and stops the import.
  if (ok) dialog.Store(Settings);
  return ok;
}

std::function<void(TGeonicsSurveyDialog&)> TGeonicsSurveyDialog::ModalRun;

TGeonicsSurveyDialog::TGeonicsSurveyDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("geonfrm");
  setWindowTitle("Geonics survey");
  auto* layout = new QVBoxLayout(this);
  const auto check = [this, layout](const char* caption, const char* name, bool on) {
    auto* b = new QCheckBox(caption, this);
    b->setObjectName(name);
    b->setChecked(on);
    layout->addWidget(b);
    return b;
  };
  checkBox1_ = check("X component coil", "CheckBox1", true);
  checkBox2_ = check("Y component coil", "CheckBox2", true);
  checkBox3_ = check("Z component coil", "CheckBox3", true);
  // The switch on the frame of "Loop coordinates" enables the group.
  checkBox4_ = check("", "CheckBox4", false);
  groupBox2_ = new QGroupBox("Loop coordinates", this);
  groupBox2_->setObjectName("GroupBox2");
  auto* form = new QFormLayout(groupBox2_);
  const auto edit = [this, form](const char* label, const char* name, const char* text) {
    auto* e = new QLineEdit(text, this);
    e->setObjectName(name);
    form->addRow(label, e);
    return e;
  };
  edit1_ = edit("East", "Edit1", "0");
  edit2_ = edit("Nord", "Edit2", "0");
  edit3_ = edit("EW side", "Edit3", "100");
  edit4_ = edit("SN side", "Edit4", "100");
  groupBox2_->setEnabled(false);
  layout->addWidget(groupBox2_);
  connect(checkBox4_, &QCheckBox::toggled, groupBox2_, &QGroupBox::setEnabled);
  checkBox5_ = check("Coil positions", "CheckBox5", false);
  checkBox6_ = check("Use module", "CheckBox6", true);
  comboBox1_ = new QComboBox(this);
  comboBox1_->setObjectName("ComboBox1");
  comboBox1_->addItems({"50 Hz", "60 Hz"});
  layout->addWidget(comboBox1_);
  checkBox7_ = check("One file one sounding", "CheckBox7", false);
  auto* ok = new QPushButton("Ok", this);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  layout->addWidget(ok);
}

void TGeonicsSurveyDialog::Load(const Tgeonfrm& s) {
  checkBox1_->setChecked(s.CheckBox1);
  checkBox2_->setChecked(s.CheckBox2);
  checkBox3_->setChecked(s.CheckBox3);
  checkBox4_->setChecked(s.CheckBox4);
  groupBox2_->setEnabled(s.CheckBox4);
  edit1_->setText(QString::fromStdString(s.Edit1));
  edit2_->setText(QString::fromStdString(s.Edit2));
  edit3_->setText(QString::fromStdString(s.Edit3));
  edit4_->setText(QString::fromStdString(s.Edit4));
  checkBox5_->setChecked(s.CheckBox5);
  checkBox6_->setChecked(s.CheckBox6);
  comboBox1_->setCurrentIndex(s.ComboBox1 == 1 ? 1 : 0);
  checkBox7_->setChecked(s.CheckBox7);
}

void TGeonicsSurveyDialog::Store(Tgeonfrm& s) const {
  s.CheckBox1 = checkBox1_->isChecked();
  s.CheckBox2 = checkBox2_->isChecked();
  s.CheckBox3 = checkBox3_->isChecked();
  s.CheckBox4 = checkBox4_->isChecked();
  s.Edit1 = edit1_->text().toStdString();
  s.Edit2 = edit2_->text().toStdString();
  s.Edit3 = edit3_->text().toStdString();
  s.Edit4 = edit4_->text().toStdString();
  s.CheckBox5 = checkBox5_->isChecked();
  s.CheckBox6 = checkBox6_->isChecked();
  s.ComboBox1 = comboBox1_->currentIndex();
  s.CheckBox7 = checkBox7_->isChecked();
}

void QtGeonicsSurveyAsker::Ask(Tgeonfrm& Settings) {
  TGeonicsSurveyDialog dialog(parent_);
  dialog.Load(Settings);
  if (TGeonicsSurveyDialog::ModalRun)
    TGeonicsSurveyDialog::ModalRun(dialog);
  else
    dialog.exec();
  // The window's answer is not used: its values count however it closed.
  dialog.Store(Settings);
}

void QtBemLocationsAsker::Ask(ar3& Points) { EditCoordinatesTable(parent_, Points); }

void InstallImportOptionDialogs(QWidget* Parent) {
  static std::unique_ptr<QtUsfProcessingAsker> usf;
  static std::unique_ptr<QtAmiraSettingsAsker> amira;
  static std::unique_ptr<QtCurveSelectorAsker> selector;
  static std::unique_ptr<QtGeonicsSurveyAsker> geonics;
  static std::unique_ptr<QtBemLocationsAsker> bem;
  InstallUsfProcessingAsker(nullptr);
  InstallAmiraSettingsAsker(nullptr);
  InstallCurveSelectorAsker(nullptr);
  InstallGeonicsSurveyAsker(nullptr);
  InstallBemLocationsAsker(nullptr);
  bem.reset();
  usf.reset();
  amira.reset();
  selector.reset();
  geonics.reset();
  if (!Parent) return;
  usf = std::make_unique<QtUsfProcessingAsker>(Parent);
  amira = std::make_unique<QtAmiraSettingsAsker>(Parent);
  selector = std::make_unique<QtCurveSelectorAsker>(Parent);
  geonics = std::make_unique<QtGeonicsSurveyAsker>(Parent);
  InstallUsfProcessingAsker(usf.get());
  InstallAmiraSettingsAsker(amira.get());
  InstallCurveSelectorAsker(selector.get());
  InstallGeonicsSurveyAsker(geonics.get());
  bem = std::make_unique<QtBemLocationsAsker>(Parent);
  InstallBemLocationsAsker(bem.get());
}
