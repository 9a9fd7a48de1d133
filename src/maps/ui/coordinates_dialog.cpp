/*
 * Shows the stations in a table and keeps the edits in points_, the dialog's own copy, which is
 * the real data; the grid is only a rounded view of it. Data goes in through SetPoints, FillGrid
 * writes it to the cells, and CellChanged brings single typed values back. The bulk operations
 * (file, geographic conversion, shift, increment) change points_ first and then refill the grid,
 * while a paste goes the other way, from cells to points_. The flag filling_ must be set whenever
 * code itself writes cells, or CellChanged would take those writes for edits by the user.
 */
#include "maps/ui/coordinates_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/number_text.h"
#include "maps/station_coordinates.h"
#include "uikit/table_clipboard.h"
#include "uikit/widget_text.h"

namespace {
}  // namespace

Tcrdfrm::Tcrdfrm(QWidget* parent) : QDialog(parent) {
  setObjectName("crdfrm");
  setWindowTitle("Stations locations");
  auto* layout = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout;
  layout->addLayout(bar);
  auto* open = new QPushButton("Open", this);
  open->setObjectName("SpeedButton1");
  open->setToolTip("Coordinates text file");
  auto* ll = new QPushButton("LL->XY", this);
  ll->setObjectName("SpeedButton3");
  ll->setToolTip("Recalculate LonLat-> XY");
  auto* utm = new QPushButton("UTM", this);
  utm->setObjectName("SpeedButton2");
  utm->setToolTip("Calculate UTM from one point");
  CheckBox1 = new QCheckBox("to km", this);
  CheckBox1->setToolTip("Use this options if coordinates presented in km");
  auto* ok = new QPushButton("OK", this);
  for (QWidget* w : std::initializer_list<QWidget*>{open, ll, utm, CheckBox1}) bar->addWidget(w);
  bar->addStretch(1);
  bar->addWidget(ok);
  // Return takes the table as it is: OK is the default button, and the tool
  // buttons before it (first in the focus chain) never take Return for
  // themselves; "Open" on Return would ask for a file instead.
  for (QPushButton* b : {open, ll, utm}) b->setAutoDefault(false);
  ok->setDefault(true);

  // The column numbers are used as they stand throughout: 0 is the name, 1 to 3 are X, Y and Z,
  // and 4 is the use flag with its check box. Moving a column means changing FillGrid,
  // CellChanged, Recolour, the copy and the paste together.
  AdvStringGrid1 = new QTableWidget(this);
  AdvStringGrid1->setObjectName("AdvStringGrid1");
  AdvStringGrid1->setColumnCount(5);
  AdvStringGrid1->setHorizontalHeaderLabels({"name", "X", "Y", "Z", "v"});
  AdvStringGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  layout->addWidget(AdvStringGrid1, 1);
  resize(520, 480);

  connect(AdvStringGrid1, &QTableWidget::cellChanged, this, &Tcrdfrm::CellChanged);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(open, &QPushButton::clicked, this, [this] {
    const QString f = QFileDialog::getOpenFileName(this, "Open", QString(), "Coordinates text file (*.txt *.csv *.dat);;All files (*)");
    if (!f.isEmpty()) ReadCoordinatesFile(f);
  });
  connect(ll, &QPushButton::clicked, this, [this] { LonLatToXY(); });
  connect(utm, &QPushButton::clicked, this, [this] {
    bool ok = false;
    const QString t = QInputDialog::getText(this, "UTM", "Set long/lat of active point", QLineEdit::Normal, "0.0 0.0",
                                            &ok);
    // Cancel leaves ok false and ends here. After that exactly two numbers are required, longitude
    // first and latitude second; with one or three nothing is shifted.
    if (!ok) return;
    const arofdoubleM v = StrToFloatArray(t.toStdString(), 0);
    if (v.size() != 2) return;
    // currentRow is -1 while no cell is current, and then the first station is the one whose
    // position was given.
    ShiftToUtmAt(std::max(0, AdvStringGrid1->currentRow()), v[0], v[1]);
  });
  InstallTableClipboardKeys(
      AdvStringGrid1, [this] { QApplication::clipboard()->setText(TableText()); },
      [this] { PasteText(QApplication::clipboard()->text()); });
  AdvStringGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(AdvStringGrid1, &QWidget::customContextMenuRequested, this, [this](QPoint p) {
    // The menu position of a scroll area is in viewport coordinates, which is what rowAt and
    // columnAt expect, so no mapping is needed. Both give -1 outside the cells; increments are
    // offered for X and Y only.
    const int row = AdvStringGrid1->rowAt(p.y()), col = AdvStringGrid1->columnAt(p.x());
    if (row < 0 || (col != 1 && col != 2)) return;
    bool ok = false;
    const QString t = QInputDialog::getText(this, "Increment", "Set increment", QLineEdit::Normal, "0", &ok);
    const double a = StrToFloatOrMissing(t.toStdString(), false, 0, 0);
    if (ok && a != MissingValue) Increment(row, col, a);
  });
}

void Tcrdfrm::SetPoints(const ar3& Points) {
  points_ = Points;
  FillGrid(2);
}

// Rebuilds every cell from points_ and gives new items to all five columns. The number of decimals
// concerns the display alone: with 2 decimals an X of 1234.5678 reads 1234.57, while points_ keeps
// all its digits.
void Tcrdfrm::FillGrid(int decimals) {
  // setItem reports a cell change for each item it places. Without the flag CellChanged would
  // parse the rounded text and write it back over the exact coordinates.
  filling_ = true;
  AdvStringGrid1->setRowCount(static_cast<int>(points_.size()));
  for (int r = 0; r < static_cast<int>(points_.size()); ++r) {
    const p3& p = points_[r];
    // A station without a name shows its 1-based number. This is display only, and p.Name stays
    // empty until the cell is edited or a paste reads the names back.
    const QString name = p.Name.empty() ? QString::number(r + 1) : QString::fromStdString(p.Name);
    const QString cells[4] = {name, FixedText(p.X, decimals), FixedText(p.Y, decimals), FixedText(p.Z, decimals)};
    for (int c = 0; c < 4; ++c) {
      auto* item = new QTableWidgetItem(cells[c]);
      item->setTextAlignment(Qt::AlignCenter);
      AdvStringGrid1->setItem(r, c, item);
    }
    auto* check = new QTableWidgetItem;
    check->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    check->setCheckState(p.Selected ? Qt::Checked : Qt::Unchecked);
    AdvStringGrid1->setItem(r, 4, check);
  }
  // Recolour raises and lowers the flag by itself, so it is called only after this fill has ended.
  filling_ = false;
  Recolour();
}

// Takes one edited cell into points_. Rows map one to one to stations, hence the range test before
// indexing.
void Tcrdfrm::CellChanged(int row, int column) {
  if (filling_ || row < 0 || row >= static_cast<int>(points_.size())) return;
  p3& p = points_[row];
  const QString text = AdvStringGrid1->item(row, column)->text();
  if (column == 0) p.Name = text.toStdString();
  if (column >= 1 && column <= 3) {
    const double v = StrToFloatOrMissing(text.toStdString(), false, 0, 0);
    // The nested choice yields a reference to the coordinate of that column, which is then
    // assigned. Text that is no number leaves the stored coordinate as it was, unlike in
    // PasteText, where it becomes MissingValue.
    if (v != MissingValue) (column == 1 ? p.X : column == 2 ? p.Y : p.Z) = v;
  }
  if (column == 4) p.Selected = AdvStringGrid1->item(row, 4)->checkState() == Qt::Checked;
  Recolour();
}

// Marks the coordinates of stations that share a position in red and resets the others to black.
// It runs over the whole table after each edit, because moving one station can also free another
// one from being a duplicate.
void Tcrdfrm::Recolour() {
  const std::vector<bool> dup = DuplicatePositions(points_);
  // Setting a colour counts as a cell change too. Since CellChanged ends by calling this method,
  // the two would call each other without end if the flag were not up.
  filling_ = true;
  for (int r = 0; r < AdvStringGrid1->rowCount() && r < static_cast<int>(dup.size()); ++r)
    for (int c = 1; c <= 3; ++c)
      if (QTableWidgetItem* it = AdvStringGrid1->item(r, c)) it->setForeground(dup[r] ? Qt::red : Qt::black);
  filling_ = false;
}

void Tcrdfrm::ReadCoordinatesFile(const QString& File) {
  QFile f(File);
  if (!f.open(QIODevice::ReadOnly)) return;
  const QByteArray bytes = f.readAll();
  ReadCoordinatesText(std::string(bytes.constData(), static_cast<size_t>(bytes.size())), points_);
  FillGrid(1);
}

void Tcrdfrm::LonLatToXY() {
  LonLatToUtmPoints(points_);
  FillGrid(2);
}

bool Tcrdfrm::ShiftToUtmAt(int Row, double Lon, double Lat) {
  // The "to km" box is read at the moment of the shift, so it has to be set before. When the shift
  // is refused the grid is not refilled.
  if (!ShiftToUtm(points_, Row, Lon, Lat, CheckBox1->isChecked())) return false;
  FillGrid(2);
  return true;
}

void Tcrdfrm::Increment(int Row, int Column, double Value) {
  FillIncrement(points_, Row, Column, Value);
  FillGrid(2);
}

// Columns 0 to 3 only: the use flag is left out, which matches the columns that PasteText accepts.
QString Tcrdfrm::TableText() const { return CellRangeText(AdvStringGrid1, 0, -1, 0, 3); }

void Tcrdfrm::PasteText(const QString& Text) {
  const int row = std::max(0, AdvStringGrid1->currentRow()), column = std::max(0, AdvStringGrid1->currentColumn());
  QStringList lines = Text.split('\n', Qt::SkipEmptyParts);
  if (!lines.isEmpty()) {
    // A spreadsheet's column titles would otherwise wipe the first row's
    // coordinates.
    const QStringList cells = QString(lines.front()).remove('\r').split('\t');
    // Looks for a number in those cells of the first line that would land in X, Y or Z. For "name,
    // X, Y" pasted at column 0, the cells 1 and 2 hold no number, so the line is taken as titles.
    bool number = false;
    for (int j = 0; j < cells.size(); ++j)
      if (column + j >= 1 && column + j <= 3 &&
          StrToFloatOrMissing(cells[j].trimmed().toStdString(), false, 0, 0) != MissingValue)
        number = true;
    // The second condition keeps a plain list of names: one cell pasted at column 0 gives 0 + 1 =
    // 1, so nothing is removed. With two cells the sum is 2, and a line without numbers goes.
    if (!number && column + cells.size() > 1) lines.removeFirst();
  }
  // Held up during the paste so that cells are not taken over one at a time; the loop below reads
  // the finished table in one pass.
  filling_ = true;
  PasteCellsText(AdvStringGrid1, lines.join('\n'), row, column, 0, 3);
  filling_ = false;
  for (int r = 0; r < AdvStringGrid1->rowCount() && r < static_cast<int>(points_.size()); ++r) {
    p3& p = points_[r];
    p.Name = CellText(AdvStringGrid1, r, 0).trimmed().toStdString();
    double* values[3] = {&p.X, &p.Y, &p.Z};
    for (int c = 1; c <= 3; ++c)
      *values[c - 1] = StrToFloatOrMissing(CellText(AdvStringGrid1, r, c).trimmed().toStdString(), false, 0, 0);
  }
  FillGrid(2);
}

std::function<void(Tcrdfrm&)> Tcrdfrm::ModalRun;

void EditCoordinatesTable(QWidget* Parent, ar3& Points) {
  // The dialog edits its own copy, so the caller's points stay unchanged until the loop has ended
  // and the result is assigned.
  Tcrdfrm dlg(Parent);
  dlg.SetPoints(Points);
  if (Tcrdfrm::ModalRun)
    Tcrdfrm::ModalRun(dlg);
  else
    dlg.exec();
  Points = dlg.Points();
}
