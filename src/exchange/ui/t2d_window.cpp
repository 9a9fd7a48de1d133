#include "exchange/ui/t2d_window.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include "core/file_types.h"
#include "core/prompt.h"

Texp2df::Texp2df(const ProfileData& Profile, bool TimeDomainData, QWidget* parent)
    : QDialog(parent), profile_(Profile), timeDomain_(TimeDomainData) {
  setWindowTitle("Export to 2D");
  setWindowFlag(Qt::Tool);
  auto* grid = new QGridLayout(this);
  ComboBox1 = new QComboBox;
  for (const char* name : T2dSetupNames) ComboBox1->addItem(name);
  Edit1 = new QLineEdit("0");
  Edit2 = new QLineEdit("100");
  Edit3 = new QLineEdit("0");
  Label2 = new QLabel("Height,m");
  Label3 = new QLabel("Spacing,m");
  Label4 = new QLabel("Pulse time,s");
  grid->addWidget(new QLabel("Setup type"), 0, 0);
  grid->addWidget(ComboBox1, 0, 1);
  grid->addWidget(Label2, 1, 0);
  grid->addWidget(Edit1, 1, 1);
  grid->addWidget(Label3, 2, 0);
  grid->addWidget(Edit2, 2, 1);
  grid->addWidget(Label4, 3, 0);
  grid->addWidget(Edit3, 3, 1);
  auto* ok = new QPushButton("Ok");
  grid->addWidget(ok, 4, 1);
  connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this] { ComboBox1Change(); });
  connect(ok, &QPushButton::clicked, this, [this] {
    const QString name = QFileDialog::getSaveFileName(this, QString(), QString(), "QorvTEM2D files (*.t2d)");
    if (!name.isEmpty()) WriteChosen(name);
  });
}

T2dForm Texp2df::FormState() const {
  T2dForm f;
  f.SetupType = ComboBox1->currentIndex();
  f.Edit1 = Edit1->text().toStdString();
  f.Edit2 = Edit2->text().toStdString();
  f.Edit3 = Edit3->text().toStdString();
  return f;
}

void Texp2df::ShowForm(const T2dForm& f) {
  const QSignalBlocker block(ComboBox1);
  ComboBox1->setCurrentIndex(f.SetupType);
  Edit1->setText(QString::fromStdString(f.Edit1));
  Edit2->setText(QString::fromStdString(f.Edit2));
  Edit3->setText(QString::fromStdString(f.Edit3));
  Label2->setText(QString::fromStdString(f.Label2));
  Label3->setText(QString::fromStdString(f.Label3));
  Label2->setVisible(f.HeightShown);
  Edit1->setVisible(f.HeightShown);
  Label4->setVisible(f.PulseShown);
  Edit3->setVisible(f.PulseShown);
}

void Texp2df::ComboBox1Change() {
  T2dForm f = FormState();
  T2dSetupChanged(f, timeDomain_);
  ShowForm(f);
}

bool Texp2df::DetectSetup() {
  T2dForm f = FormState();
  if (!DetectT2dSetup(profile_.Stations.vec(), timeDomain_, f)) return false;
  ShowForm(f);
  return true;
}

bool Texp2df::WriteChosen(const QString& FileName) {
  std::string written, message;
  // A long line takes a while: progress in the status bar, Esc stops it.
  ExportProgress progress(WithExtension(FileName.toStdString(), ".t2d"));
  if (!WriteT2d(FileName.toStdString(), profile_, timeDomain_, FormState(), written, message, &progress)) {
    CurrentPrompt().ShowMessage(message);
    return false;
  }
  return true;
}
