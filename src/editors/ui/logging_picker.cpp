#include "editors/ui/logging_picker.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

std::function<bool(LoggingGrid&)> Texpdfrmlog::ModalRun;

Texpdfrmlog::Texpdfrmlog(LoggingGrid& grid, QWidget* parent) : QDialog(parent), grid_(grid) {
  setWindowTitle("Export text data");
  auto* layout = new QVBoxLayout(this);
  table_ = new QTableWidget(this);
  table_->setObjectName("AdvStringGrid1");
  table_->setToolTip("Select column headers  in first row");
  table_->horizontalHeader()->hide();
  table_->verticalHeader()->hide();
  layout->addWidget(table_);
  auto* buttons = new QHBoxLayout;
  auto* start = new QPushButton("Start", this);
  start->setToolTip("Set start line of data");
  auto* end = new QPushButton("End", this);
  end->setToolTip("Set end line of data");
  auto* ok = new QPushButton("OK", this);
  ok->setToolTip("Import data");
  buttons->addWidget(start);
  buttons->addWidget(end);
  buttons->addWidget(ok);
  layout->addLayout(buttons);
  connect(start, &QPushButton::clicked, this, [this] {
    if (table_->currentRow() > 1) grid_.StartRow = table_->currentRow();
    Fill();
  });
  connect(end, &QPushButton::clicked, this, [this] {
    if (table_->currentRow() > 0) grid_.EndRow = table_->currentRow();
    Fill();
  });
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  resize(700, 500);
  Fill();
}

void Texpdfrmlog::Fill() {
  table_->clear();
  table_->setRowCount(grid_.Rows());
  table_->setColumnCount(grid_.Columns());
  for (int r = 0; r < grid_.Rows(); ++r)
    for (int c = 0; c < grid_.Columns(); ++c) {
      auto* item = new QTableWidgetItem(QString::fromStdString(grid_.Cells[r][c]));
      item->setFlags(item->flags() & ~Qt::ItemIsEditable);
      if (r < 2) item->setBackground(Qt::yellow);
      if (r == grid_.StartRow) item->setBackground(Qt::green);
      if (r == grid_.EndRow) item->setBackground(Qt::red);
      table_->setItem(r, c, item);
    }
  for (int c = 1; c < grid_.Columns() && grid_.Rows() >= 2; ++c) {
    auto* header = new QComboBox(table_);
    header->addItems({"None", "par1", "par2", "par3", "Z"});
    header->setCurrentText(QString::fromStdString(grid_.Cells[0][c]));
    table_->setCellWidget(0, c, header);
    auto* unit = new QComboBox(table_);
    for (const std::string& u : LoggingUnitNames(grid_.Cells[0][c])) unit->addItem(QString::fromStdString(u));
    unit->setCurrentText(QString::fromStdString(grid_.Cells[1][c]));
    unit->setEnabled(grid_.Cells[0][c] != "None");
    table_->setCellWidget(1, c, unit);
    connect(header, &QComboBox::currentTextChanged, this, [this, c](const QString& h) {
      SetColumnHeader(grid_, c, h.toStdString());
      // Refilled after the signal: the combo box itself is replaced.
      QTimer::singleShot(0, this, [this] { Fill(); });
    });
    connect(unit, &QComboBox::currentTextChanged, this,
            [this, c](const QString& u) { grid_.Cells[1][c] = u.toStdString(); });
  }
}

bool Texpdfrmlog::Pick(LoggingGrid& grid, QWidget* parent) {
  if (ModalRun) return ModalRun(grid);
  Texpdfrmlog d(grid, parent);
  return d.exec() == QDialog::Accepted;
}
