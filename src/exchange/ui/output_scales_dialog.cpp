#include "exchange/ui/output_scales_dialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

Tcadoutp::Tcadoutp(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Output scales");
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel("Qorv                         CAD"), 0, 0, 1, 3);
  const char* captions[3] = {"Horizontal scale      1 unit : ", "Vertical scale          1 unit : ",
                             "Scale                      1 meter : "};
  QLineEdit** edits[3] = {&Edit1, &Edit2, &Edit3};
  for (int i = 0; i < 3; ++i) {
    grid->addWidget(new QLabel(captions[i]), i + 1, 0);
    *edits[i] = new QLineEdit("1");
    (*edits[i])->setObjectName(QString("Edit%1").arg(i + 1));
    grid->addWidget(*edits[i], i + 1, 1);
    grid->addWidget(new QLabel("unit"), i + 1, 2);
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  grid->addWidget(buttons, 4, 0, 1, 3);
}
