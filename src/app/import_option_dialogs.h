#pragma once

#include <QDialog>
#include <functional>

#include "import/amira_tem_reader.h"
#include "import/bem_reader.h"
#include "import/gx7_reader.h"
#include "import/usf_reader.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QMessageBox;
class QWidget;

// The windows the instrument readers show while they read: the processing
// question of the USF reader and the "Amira" settings. Each has a ModalRun
// hook: when set, it is called on the built window instead of running it
// modally, so that tests answer without a modal loop.

// "What kind of processing you wish to apply?" with the buttons "Deep
// process", "Deep with shifts" and "Averaging".
class QtUsfProcessingAsker : public UsfProcessingAsker {
 public:
  explicit QtUsfProcessingAsker(QWidget* parent) : parent_(parent) {}
  UsfProcessing Ask() override;
  // Gets the message box with its three buttons; returns the button pressed
  // (nullptr: closed, taken as "Averaging").
  static std::function<QAbstractButton*(QMessageBox&)> ModalRun;

 private:
  QWidget* parent_;
};

// The "Amira" window: norming switches and the units, components and
// repeats lists over a Tamfrm record.
class TAmiraSettingsDialog : public QDialog {
 public:
  explicit TAmiraSettingsDialog(QWidget* parent = nullptr);
  void Load(const Tamfrm& Settings);
  void Store(Tamfrm& Settings) const;
  // Tests answer the window here instead of running it; true stands for OK.
  static std::function<bool(TAmiraSettingsDialog&)> ModalRun;

 private:
  QCheckBox *checkBox1_, *checkBox2_, *checkBox3_, *checkBox4_;
  QComboBox *comboBox1_, *comboBox2_, *comboBox3_, *comboBox4_;
};

class QtAmiraSettingsAsker : public AmiraSettingsAsker {
 public:
  explicit QtAmiraSettingsAsker(QWidget* parent) : parent_(parent) {}
  bool Ask(Tamfrm& Settings) override;

 private:
  QWidget* parent_;
};

// The "Geonics survey" window: components, loop, coil positions, module,
// mains frequency and the one-sounding-per-file switch over a Tgeonfrm.
class TGeonicsSurveyDialog : public QDialog {
 public:
  explicit TGeonicsSurveyDialog(QWidget* parent = nullptr);
  void Load(const Tgeonfrm& Settings);
  void Store(Tgeonfrm& Settings) const;
  static std::function<void(TGeonicsSurveyDialog&)> ModalRun;

 private:
  QCheckBox *checkBox1_, *checkBox2_, *checkBox3_, *checkBox4_, *checkBox5_, *checkBox6_, *checkBox7_;
  QGroupBox* groupBox2_;
  QLineEdit *edit1_, *edit2_, *edit3_, *edit4_;
  QComboBox* comboBox1_;
};

class QtGeonicsSurveyAsker : public GeonicsSurveyAsker {
 public:
  explicit QtGeonicsSurveyAsker(QWidget* parent) : parent_(parent) {}
  void Ask(Tgeonfrm& Settings) override;

 private:
  QWidget* parent_;
};

// The "Stations locations" table of the binary decay files.
class QtBemLocationsAsker : public BemLocationsAsker {
 public:
  explicit QtBemLocationsAsker(QWidget* parent) : parent_(parent) {}
  void Ask(ar3& Points) override;

 private:
  QWidget* parent_;
};

// Installs the windows above over a parent (nullptr: removes them).
void InstallImportOptionDialogs(QWidget* Parent);
