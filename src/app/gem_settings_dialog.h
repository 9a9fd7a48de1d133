#pragma once

#include <QDialog>
#include <functional>

#include "import/frequency_conventions.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

// The "Settings" window of the frequency-domain readers: shows the values and
// captions of a Tgemfrm record and writes the user's choices back on "Ok".
class TGemSettingsDialog : public QDialog {
 public:
  explicit TGemSettingsDialog(QWidget* parent = nullptr);
  void Load(const Tgemfrm& Settings);
  void Store(Tgemfrm& Settings) const;
  // When set, called on the loaded window instead of running it modally
  // (tests); its result stands for the window's.
  static std::function<bool(TGemSettingsDialog&)> ModalRun;

 private:
  QLabel *label1_, *label3_, *label4_;
  QComboBox *comboBox1_, *comboBox2_;
  QLineEdit *edit1_, *edit2_, *edit3_, *edit4_;
  QCheckBox *checkBox1_, *checkBox2_;
};

// The asker the main window installs: the dialog, modal, centred on its owner.
class QtGemSettingsAsker : public GemSettingsAsker {
 public:
  explicit QtGemSettingsAsker(QWidget* parent) : parent_(parent) {}
  bool Ask(Tgemfrm& Settings) override;

 private:
  QWidget* parent_;
};
