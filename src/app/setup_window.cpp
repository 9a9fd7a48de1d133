/*
 * Shows the program's settings on four tabs and writes them back to the global variables they come
 * from. LoadSetupWindow fills the controls and remembers in kept_ the settings that can change
 * before Apply; ApplySetupWindow reads the controls back and keeps the old value where a text is
 * no number in range. A load has to come before the first apply, because the cells of the defaults
 * table do not exist until then. The constructor only builds controls and connections and sets no
 * values from the settings.
 */
#include "app/setup_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "charts/model_commands.h"
#include "core/globals.h"
#include "core/missing_value.h"
#include "core/model_limits.h"
#include "core/number_text.h"
#include "core/services.h"
#include "core/settings.h"
#include "core/station_data.h"
#include "inversion/start_model_average.h"
#include "uikit/widget_text.h"

namespace {
// The box has no parent yet; the layout it is added to gives it one. A value outside lo to hi is
// pulled to the nearer end, so a setting beyond the range changes on its way through the window:
// 200 autosave minutes would show as 100 and be stored as 100.
QSpinBox* Spin(int lo, int hi) {
  auto* s = new QSpinBox;
  s->setRange(lo, hi);
  return s;
}
QComboBox* Combo(std::initializer_list<const char*> items) {
  auto* c = new QComboBox;
  for (const char* item : items) c->addItem(item);
  return c;
}
// Takes the text into target when it reads within [lower, upper].
void Take(const QLineEdit* edit, double lower, double upper, double& target) {
  // MissingValue is the answer for a text that gives no usable number; target then keeps what it
  // had.
  double v = StrToFloatOrMissing(edit->text().toStdString(), true, lower, upper);
  if (v != MissingValue) target = v;
}
double Read(const QString& text, double lower, double upper) {
  return StrToFloatOrMissing(text.toStdString(), true, lower, upper);
}
// A combo box with nothing chosen gives -1. Each caller passes the setting's present value as
// fallback, which keeps -1 out of the settings.
int Index(const QComboBox* c, int fallback) { return c->currentIndex() >= 0 ? c->currentIndex() : fallback; }
}  // namespace

TSetupWindow::TSetupWindow(QWidget* parent) : QWidget(parent) {
  setObjectName("abcToolWindow1");
  setWindowTitle("Program setup");
  Pages = new QTabWidget(this);
  auto* outer = new QVBoxLayout(this);
  outer->addWidget(Pages);

  // ---- Options ----
  auto* options = new QWidget;
  auto* optionsLayout = new QVBoxLayout(options);
  auto* autosave = new QGroupBox("Project AutoSaving");
  auto* autosaveForm = new QFormLayout(autosave);
  CheckBox1 = new QCheckBox("  Autosave");
  SpinEdit2 = Spin(1, 100);
  autosaveForm->addRow(CheckBox1);
  autosaveForm->addRow("  Time interval (min)", SpinEdit2);
  LabelsGroup = new QGroupBox("Labels");
  auto* labelsForm = new QFormLayout(LabelsGroup);
  FontComboBox1 = new QFontComboBox;
  SpinEdit4 = Spin(1, 15);
  SpinEdit6 = Spin(1, 15);
  labelsForm->addRow("  Font", FontComboBox1);
  labelsForm->addRow("  Label size", SpinEdit4);
  labelsForm->addRow("  Legend size", SpinEdit6);
  // Hidden controls, here and below, still take part: LoadSetupWindow fills them and
  // ApplySetupWindow stores them again. Taking one out means taking out both of those lines too.
  LabelsGroup->hide();
  auto* utils = new QGroupBox("Utils");
  auto* utilsForm = new QFormLayout(utils);
  Edit4 = new QLineEdit;
  Edit4->setToolTip("Stop profile inversion if error more than this value");
  Edit2 = new QLineEdit;
  utilsForm->addRow("  Alarm if error >", Edit4);
  utilsForm->addRow(Edit2);
  Edit2->hide();
  optionsLayout->addWidget(autosave);
  optionsLayout->addWidget(LabelsGroup);
  optionsLayout->addWidget(utils);
  optionsLayout->addStretch();

  // ---- Defaults ----
  StringGrid1 = new QTableWidget(7, 6);
  StringGrid1->horizontalHeader()->hide();
  StringGrid1->verticalHeader()->hide();

  // ---- Start model ----
  auto* start = new QWidget;
  auto* startForm = new QFormLayout(start);
  // The order matters: ComboBox2Change takes index 0 for the extremums, and LoadSetupWindow
  // selects index 1 for the incremental factor.
  ComboBox2 = Combo({"curve extremums", "incremental factor"});
  ComboBox2->hide();
  LayersLabel = new QLabel(" Layers number");
  SpinEdit3 = Spin(MinStartModelLayers, MaxModelLayers);
  Edit5 = new QLineEdit;
  startForm->addRow(ComboBox2);
  startForm->addRow(LayersLabel, SpinEdit3);
  startForm->addRow("  Thickness incremental factor", Edit5);
  ConstructorGroup = new QGroupBox("Constructor options");
  auto* constructorForm = new QFormLayout(ConstructorGroup);
  Edit6 = new QLineEdit;
  constructorForm->addRow(Edit6);
  ConstructorGroup->hide();
  startForm->addRow(ConstructorGroup);
  MaxDepthLabel = new QLabel;
  MaxDepthLabel->setObjectName("MaxDepthLabel");
  startForm->addRow(MaxDepthLabel);
  SpeedButton1 = new QPushButton("Rebuild  all models");
  SpeedButton1->setObjectName("SpeedButton1");
  SpeedButton3 = new QPushButton("User model");
  SpeedButton3->setObjectName("SpeedButton3");
  startForm->addRow(SpeedButton1);
  startForm->addRow(SpeedButton3);
  connect(ComboBox2, &QComboBox::currentIndexChanged, this, [this] { ComboBox2Change(); });
  connect(SpeedButton1, &QPushButton::clicked, this, &TSetupWindow::RebuildAllModelsClicked);
  connect(SpeedButton3, &QPushButton::clicked, this, &TSetupWindow::UserModelClicked);
  connect(SpinEdit3, &QSpinBox::textChanged, this, [this] { UpdateMaxDepthLabel(); });
  connect(Edit5, &QLineEdit::textChanged, this, [this] { UpdateMaxDepthLabel(); });

  // ---- Inversion ----
  auto* inversion = new QWidget;
  auto* inv = new QFormLayout(inversion);
  Edit1 = new QLineEdit;
  // In this list and the two for type and m0, the position of an entry is the number stored in the
  // setting. "Focused" is 2 and "Median model" is 0, as the handlers below assume, so reordering
  // entries would change the meaning of stored settings.
  ComboBox5 = Combo({"Current station model", "Start station model", "Previous station model"});
  CheckBox7 = new QCheckBox("        Depth smoothing");
  Edit9 = new QLineEdit;
  CheckBox10 = new QCheckBox("  Robust data");
  ComboBox1 = Combo({"Standard", "Smooth", "Focused"});
  Edit8 = new QLineEdit;
  CheckBox6 = new QCheckBox("  Robust model");
  ComboBox4 = Combo({"Median model", "Start model", "Previous iter"});
  CheckBox2 = new QCheckBox(" Thick/depth");
  CheckBox3 = new QCheckBox("  Optimization");
  CheckBox3->setToolTip("Optimization");
  inv->addRow("         Smoothing factor", Edit1);
  inv->addRow("Profile style", ComboBox5);
  inv->addRow(CheckBox7, Edit9);
  inv->addRow(CheckBox10);
  inv->addRow("  Type", ComboBox1);
  inv->addRow("  Threshold", Edit8);
  inv->addRow(CheckBox6);
  inv->addRow("  m0", ComboBox4);
  inv->addRow(CheckBox2);
  CheckBox4 = new QCheckBox(" Layers minimize");
  CheckBox4->setObjectName("CheckBox4");
  CheckBox4->setToolTip(
      "Inversion algorithm for minimization of layers number.\n"
      "This options needs >10 layers in start model and focused inversion.");
  inv->addRow(CheckBox4);
  // The layers are merged only after a focused inversion against the median
  // model: ticking the box chooses both, at once, so that the next inversion
  // merges even while this window stays open. Unticking changes nothing else.
  connect(CheckBox4, &QCheckBox::clicked, this, [this] {
    // The clicked signal comes from the user's click and not from setChecked, so filling the box
    // in LoadSetupWindow does not run this.
    MenuChecks.MinimizeLayers = CheckBox4->isChecked();
    if (!CheckBox4->isChecked()) return;
    // Setting an index in code does not emit activated, so the handler for ComboBox1 below stays
    // out of it. The boxes and the two settings behind them are therefore each set here.
    ComboBox1->setCurrentIndex(2);
    ComboBox4->setCurrentIndex(0);
    InversionStyle = 2;
    ReferenceModelKind = 0;
  });
  // A focused inversion measures the model against the median model.
  connect(ComboBox1, &QComboBox::activated, this, [this](int index) {
    // Only the box for m0 moves; both settings wait for ApplySetupWindow, unlike after a tick on
    // "Layers minimize". Choosing another type leaves m0 as it is.
    if (index == 2) ComboBox4->setCurrentIndex(0);
  });
  auto* stop = new QGroupBox("Stop conditions");
  auto* stopForm = new QFormLayout(stop);
  SpinEdit1 = Spin(1, 300);
  Edit3 = new QLineEdit;
  Edit7 = new QLineEdit;
  stopForm->addRow(" Iterations", SpinEdit1);
  stopForm->addRow(" RMS value", Edit3);
  stopForm->addRow(Edit7);
  Edit7->hide();
  inv->addRow(stop);
  inv->addRow(CheckBox3);
  // The setting follows the box at once. ApplySetupWindow reads neither this box nor CheckBox4, so
  // without these handlers a change to them would be lost.
  connect(CheckBox3, &QCheckBox::clicked, this, [this] { Optimization = CheckBox3->isChecked(); });
  SpeedButton2 = new QPushButton("1.5D");
  SpeedButton2->setToolTip("1.5D inversion options");
  inv->addRow(SpeedButton2);
  connect(SpeedButton2, &QPushButton::clicked, this, [this] { Show15DOptions(this); });

  Pages->addTab(options, "Options");
  Pages->addTab(StringGrid1, "Defaults");
  const int startPage = Pages->addTab(start, "Start model");
  Pages->addTab(inversion, "Inversion");
  // Pages count from 0 in the order of the addTab calls, so 3 is "Inversion". A page added before
  // it shifts this number.
  Pages->setCurrentIndex(3);
  // The depth also depends on the thickness in the defaults table, and editing that cell does not
  // refresh the label. Coming back to the page does.
  connect(Pages, &QTabWidget::currentChanged, this, [this, startPage](int page) {
    if (page == startPage) UpdateMaxDepthLabel();
  });
  // OK takes the values and closes, Apply takes them and stays, Cancel
  // closes with the values as they were.
  Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Apply | QDialogButtonBox::Cancel);
  outer->addWidget(Buttons);
  // Unlike Apply, the click is only passed on as OkClicked; this connection itself neither stores
  // the values nor closes the window.
  connect(Buttons->button(QDialogButtonBox::Ok), &QPushButton::clicked, this, &TSetupWindow::OkClicked);
  connect(Buttons->button(QDialogButtonBox::Apply), &QPushButton::clicked, this, [this] {
    ApplySetupWindow();
    // The page shows what was taken: a text out of range reads back as before.
    LoadSetupWindow();
  });
  // Cancel returns to the state of the last LoadSetupWindow. Apply ends with such a load, so a
  // Cancel after it goes back to the applied values and not to those from when the window was
  // opened.
  connect(Buttons->button(QDialogButtonBox::Cancel), &QPushButton::clicked, this, [this] {
    // "Layers minimize" and "Optimization" act at once (a run started while
    // the window is open uses them): Cancel takes back what they changed.
    MenuChecks.MinimizeLayers = kept_.MinimizeLayers;
    InversionStyle = kept_.InversionStyle;
    ReferenceModelKind = kept_.ReferenceModelKind;
    Optimization = kept_.Optimization;
    emit CancelClicked();
  });
  // A tool window, not a dialog: Esc would reach nobody. It cancels, as in
  // every dialog.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  // The key works while the focus is in this window or one of its children, so Esc elsewhere in
  // the program is left alone. It clicks the Cancel button, so both ways restore the same
  // settings.
  escape->setContext(Qt::WidgetWithChildrenShortcut);
  connect(escape, &QShortcut::activated, Buttons->button(QDialogButtonBox::Cancel), &QPushButton::click);
}

// Works from the values as they stand in the controls, applied or not. If one of them cannot be
// read, the label keeps the last depth it showed.
void TSetupWindow::UpdateMaxDepthLabel() {
  // The layer count as typed; while it is no number the label stays.
  bool isNumber = false;
  const int layers = SpinEdit3->cleanText().trimmed().toInt(&isNumber);
  if (!isNumber) return;
  // Row 6, column 1 is the thickness value on the "Defaults" page. Before FillGrid has run there
  // is no item, which counts as a missing number.
  const QTableWidgetItem* cell = StringGrid1->item(6, 1);
  const double h0 = cell ? StrToFloatOrMissing(cell->text().toStdString(), false, 0, 0) : MissingValue;
  const double f = StrToFloatOrMissing(Edit5->text().toStdString(), false, 0, 0);
  if (h0 == MissingValue || f == MissingValue) return;
  const double depth = StartModelMaxDepth(layers, h0, f);
  MaxDepthLabel->setText(
      QString::fromStdString("   Maximal depth : " + FloatToStrFixed(depth, 0, true) + " meters"));
}

// Keeps the factor on the side of 1 that the chosen way of building needs: above 1 for the
// incremental factor, at most 1 for the extremums. Switching to extremums turns 1.4 into 0.5 but
// leaves 0.8; switching back turns 0.8 into 1.4. An unreadable text is replaced only for the
// incremental factor. Writing Edit5 also refreshes the depth label through textChanged.
void TSetupWindow::ComboBox2Change() {
  const bool extremums = ComboBox2->currentIndex() == 0;
  ConstructorGroup->setEnabled(true);
  Edit5->setEnabled(true);
  Edit6->setEnabled(extremums);
  const double factor = Read(Edit5->text(), 0, 0);
  if (extremums) {
    LayersLabel->setText(" Max layers number");
    if (factor != MissingValue && factor > 1) Edit5->setText("0.5");
  } else {
    LayersLabel->setText(" Layers number");
    if (factor == MissingValue || !(factor > 1)) Edit5->setText("1.4");
  }
}

// Builds each of the 42 cells anew from the settings. The table deletes an item when another takes
// its place, so text not yet applied is lost and no pointer to an item may be kept across this
// call.
void TSetupWindow::FillGrid() {
  auto set = [this](int row, int col, const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    StringGrid1->setItem(row, col, item);
  };
  auto check = [this](int row, int col, bool on) {
    auto* item = new QTableWidgetItem;
    // Without the editable flag the cell can be ticked but not typed into.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    StringGrid1->setItem(row, col, item);
  };
  StringGrid1->setRowCount(7);
  const char* headers[] = {"Parameter", "Value", "Minimum", "Maximum", "Fixed", "Invert"};
  for (int c = 0; c < 6; ++c) set(0, c, headers[c]);
  QFont font = StringGrid1->font();
  // The table uses the label size setting, so a newly applied size shows here at the next load.
  font.setPointSize(DefaultFontSize);
  StringGrid1->setFont(font);
  // Each row named in words with its symbol and unit.
  static const char* const rowNames[6] = {"\u03c1 resistivity, Ohm\u00b7m", "\u03b7 polarizability",
                                          "\u03c4 time constant, s",        "c exponent",
                                          "\u03bc magnetic permeability",   "h thickness, m"};
  for (int k = 0; k < 5; ++k) {
    set(k + 1, 0, QString::fromUtf8(rowNames[k]));
    set(k + 1, 1, FixedText(ParametersInitialValues[k], 0));
    set(k + 1, 2, FixedText(ParametersDefaultMin[k], 0));
    set(k + 1, 3, FixedText(ParametersDefaultMax[k], 0));
  }
  set(6, 0, QString::fromUtf8(rowNames[5]));
  set(6, 1, FixedText(ThicknessInitialValue, 0));
  set(6, 2, FixedText(MinThicknessDefault, 0));
  set(6, 3, FixedText(MaxThicknessDefault, 0));
  // The thickness has variables of its own for its value and limits, but in these two arrays it is
  // entry 5. So this loop runs to 6 where the one above stops at 5.
  for (int k = 0; k < 6; ++k) {
    check(k + 1, 4, DefaultFixed[k]);
    check(k + 1, 5, DefaultInvert[k]);
  }
  // The header row and the names are captions, not values to edit.
  QFont bold = font;
  bold.setBold(true);
  for (int c = 0; c < 6; ++c) {
    StringGrid1->item(0, c)->setFlags(Qt::ItemIsEnabled);
    StringGrid1->item(0, c)->setFont(bold);
  }
  for (int r = 1; r < 7; ++r) {
    StringGrid1->item(r, 0)->setFlags(Qt::ItemIsEnabled);
    StringGrid1->item(r, 0)->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  }
  // Comes last because the widths depend on the texts and the bold captions set above.
  StringGrid1->resizeColumnsToContents();
}

// Filling the controls does not change the settings: the handlers that write them listen to clicks
// and activation by the user, which the setters used here do not emit.
void TSetupWindow::LoadSetupWindow() {
  CheckBox1->setChecked(AutosaveEnabled);
  SpinEdit2->setValue(AutosaveMinutes);
  FontComboBox1->setCurrentFont(QFont(QString::fromStdString(DefaultFontName)));
  SpinEdit4->setValue(DefaultFontSize);
  SpinEdit6->setValue(LegendFontSize);
  Edit4->setText(FixedText(ErrorAlarmLevel, 0));
  Edit2->setText(FixedText(LinearAxisDivideStep, 0));
  FillGrid();
  // This line and the next can refresh the depth label through textChanged. The refresh reads the
  // thickness cell, so FillGrid has to run before them.
  SpinEdit3->setValue(ForwardModelDefaultLayerNumb);
  Edit5->setText(FixedText(ForwardModelDefaultThicknessKoeff, 0));
  Edit6->setText(FixedText(ForwardModelDefaultParamKoeff, 0));
  Edit1->setText(FixedText(SmoothingFactor, 0));
  ComboBox5->setCurrentIndex(ProfileInversionStyle);
  // One number holds both the box and the value: 0 means that smoothing is off.
  CheckBox7->setChecked(DepthSmoothing > 0);
  Edit9->setText(FixedText(DepthSmoothing, 0));
  CheckBox10->setChecked(RobustWeights);
  ComboBox1->setCurrentIndex(InversionStyle);
  Edit8->setText(FixedText(FocusingThreshold, 1));
  CheckBox6->setChecked(RobustModelNorm);
  ComboBox4->setCurrentIndex(ReferenceModelKind);
  CheckBox2->setChecked(InvertThicknesses);
  SpinEdit1->setValue(MaxIterations);
  Edit3->setText(FixedText(MinRelativeError, 0));
  Edit7->setText(FixedText(ErrorReductionLevel, 1));
  CheckBox3->setChecked(Optimization);
  CheckBox4->setChecked(MenuChecks.MinimizeLayers);
  // These four can change before Apply, through "Layers minimize" and "Optimization". They are
  // copied here, while they still agree with the controls, for Cancel to put back.
  kept_ = {MenuChecks.MinimizeLayers, InversionStyle, ReferenceModelKind, Optimization};
  // The builder always starts on "incremental factor".
  QSignalBlocker block(ComboBox2);
  // Without the blocker ComboBox2Change could run here and replace a factor of 0.8, just loaded,
  // by 1.4. As it does not run, the enabled states are set by hand below.
  ComboBox2->setCurrentIndex(1);
  ConstructorGroup->setEnabled(true);
  Edit6->setEnabled(false);
}

// Each cell is judged by itself: one that cannot be read leaves its own setting alone and does not
// stop the others.
void TSetupWindow::ApplyGrid() {
  auto cell = [this](int row, int col) {
    QTableWidgetItem* item = StringGrid1->item(row, col);
    return item ? item->text() : QString();
  };
  auto checked = [this](int row, int col) {
    QTableWidgetItem* item = StringGrid1->item(row, col);
    // A missing item counts as unticked. Applying before FillGrid has made the cells would
    // therefore clear each Fixed and Invert default.
    return item && item->checkState() == Qt::Checked;
  };
  for (int k = 0; k < 6; ++k) {
    DefaultFixed[k] = checked(k + 1, 4);
    DefaultInvert[k] = checked(k + 1, 5);
  }
  // A minimum and maximum are taken as a pair, only in increasing order.
  auto takePair = [&](int row, double lower, double upper, double& min, double& max) {
    // Both ends are read before either is stored, so a refused pair leaves the old minimum and
    // maximum together. 5 and 5 is refused, as is 1 with an unreadable maximum.
    double a = Read(cell(row, 2), lower, upper), b = Read(cell(row, 3), lower, upper);
    if (a != MissingValue && b != MissingValue && b > a) {
      min = a;
      max = b;
    }
  };
  for (int k = 0; k < 5; ++k) {
    // The value is held to ParamMinLimits and ParamMaxLimits alone, not to the minimum and maximum
    // in the same row.
    double v = Read(cell(k + 1, 1), ParamMinLimits[k], ParamMaxLimits[k]);
    if (v != MissingValue) ParametersInitialValues[k] = v;
    takePair(k + 1, ParamMinLimits[k], ParamMaxLimits[k], ParametersDefaultMin[k], ParametersDefaultMax[k]);
  }
  double t = Read(cell(6, 1), ThicknessMinLimit, ThicknessMaxLimit);
  if (t != MissingValue) ThicknessInitialValue = t;
  takePair(6, ThicknessMinLimit, ThicknessMaxLimit, MinThicknessDefault, MaxThicknessDefault);
}

// Stores the controls one by one and reports nothing about refused texts. An error alarm of 150,
// for example, lies above 100, so ErrorAlarmLevel keeps its old value; after the Apply button the
// reload shows that value again.
void TSetupWindow::ApplySetupWindow() {
  Take(Edit4, 0.1, 100, ErrorAlarmLevel);
  ProfileInversionStyle = Index(ComboBox5, ProfileInversionStyle);
  InvertThicknesses = CheckBox2->isChecked();
  RobustModelNorm = CheckBox6->isChecked();
  ApplyGrid();
  Take(Edit1, 0, 1, SmoothingFactor);
  Take(Edit3, 0.00001, 5, MinRelativeError);
  MaxIterations = SpinEdit1->value();
  InversionStyle = Index(ComboBox1, InversionStyle);
  Take(Edit8, 0.001, 1, FocusingThreshold);
  RobustWeights = CheckBox10->isChecked();
  Take(Edit7, 0.00001, 10, ErrorReductionLevel);
  // Clearing the box stores 0 whatever the edit says. With the box ticked, a text outside 1 to 10
  // leaves the earlier number in place.
  if (CheckBox7->isChecked())
    Take(Edit9, 1, 10, DepthSmoothing);
  else
    DepthSmoothing = 0;
  // Each load puts the hidden box on 1, so this stores 1 unless the box has been changed since.
  ForwardModelDefaultDivideType = Index(ComboBox2, ForwardModelDefaultDivideType);
  ForwardModelDefaultLayerNumb = StartModelLayerCount(SpinEdit3->value());
  Take(Edit6, 1, 5, ForwardModelDefaultParamKoeff);
  // The range covers both kinds of factor that ComboBox2Change tells apart, those up to 1 and
  // those above it.
  Take(Edit5, 0.0001, 4, ForwardModelDefaultThicknessKoeff);
  AutosaveEnabled = CheckBox1->isChecked();
  AutosaveMinutes = SpinEdit2->value();
  // Sent at each apply, even when the interval is the same. Both autosave settings are stored by
  // then, so a receiver that reads them gets the new values.
  emit AutosavePeriodChanged(AutosaveMinutes);
  Take(Edit2, 0.01, 1000, LinearAxisDivideStep);
  DefaultFontName = FontComboBox1->currentFont().family().toStdString();
  DefaultFontSize = SpinEdit4->value();
  LegendFontSize = SpinEdit6->value();
  ReferenceModelKind = Index(ComboBox4, ReferenceModelKind);
}
