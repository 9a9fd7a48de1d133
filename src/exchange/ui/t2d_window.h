#pragma once

#include <QDialog>

#include "exchange/t2d_export.h"

class QComboBox;
class QLabel;
class QLineEdit;

// "Export to 2D": the recognised set-up of the current line, its sizes and
// pulse length, and "Ok" to save the 2D program's file (the window stays open).
class Texp2df : public QDialog {
  Q_OBJECT
 public:
  Texp2df(const ProfileData& Profile, bool TimeDomainData, QWidget* parent = nullptr);

  // Recognises the set-up of the first station and fills the window; false
  // when the line cannot be exported.
  bool DetectSetup();
  // The list changed: kept in the data's domain, labels and visibility set.
  void ComboBox1Change();
  // Writes the file under the chosen name (extension ".t2d").
  bool WriteChosen(const QString& FileName);

  QComboBox* ComboBox1 = nullptr;  // "Setup type"
  QLineEdit* Edit1 = nullptr;
  QLineEdit* Edit2 = nullptr;
  QLineEdit* Edit3 = nullptr;  // "Pulse time,s"
  QLabel* Label2 = nullptr;
  QLabel* Label3 = nullptr;
  QLabel* Label4 = nullptr;

 private:
  T2dForm FormState() const;
  void ShowForm(const T2dForm& f);
  const ProfileData& profile_;
  bool timeDomain_;
};
