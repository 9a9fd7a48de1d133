/*
 * Wraps the smoothing routines in a settings dialog and makes the result reversible.
 * SmoothDataCommand snapshots the measured and the calculated data, readies a Tsmfrm with
 * PrepareFor and passes it to Exec or to the modal loop; each PreviewClick hands the current
 * Options to SmoothPreview on the same project. The dialog holds that project by reference, so the
 * project must outlive it. The dialog's result alone decides whether the measured data go back,
 * while the calculated data go back either way.
 */
#include "app/smoothing_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "core/globals.h"
#include "core/services.h"
#include "core/undo.h"

Tsmfrm::Tsmfrm(po& project, QWidget* parent) : QDialog(parent), project_(project) {
  setWindowTitle("Smoothing settings");
  setWindowFlag(Qt::Tool);
  auto* form = new QFormLayout;
  TrackBar1 = new QSlider(Qt::Horizontal, this);
  TrackBar1->setRange(0, 10);
  TrackBar1->setValue(5);
  TrackBar1->setTickPosition(QSlider::TicksBelow);
  TrackBar1->setToolTip("Smoothness  of processed curves ");
  ComboBox1 = new QComboBox(this);
  ComboBox1->setToolTip("Smoothing will be applied  to");
  CheckBox1 = new QCheckBox(this);
  CheckBox2 = new QCheckBox(this);
  form->addRow("   Smoothness", TrackBar1);
  form->addRow("   Data", ComboBox1);
  form->addRow("   2D smoothing", CheckBox1);
  form->addRow("   Shift segments", CheckBox2);
  CheckBox3 = new QCheckBox("Only current station", this);
  CheckBox4 = new QCheckBox("with cross-zeros", this);
  CheckBox4->setToolTip("If signal has legal cross-zero turn this option ON");
  PreviewButton = new QPushButton("Preview", this);
  ApplyButton = new QPushButton("Apply", this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(PreviewButton);
  buttons->addWidget(ApplyButton);
  auto* all = new QVBoxLayout(this);
  all->addLayout(form);
  all->addWidget(CheckBox3);
  all->addWidget(CheckBox4);
  all->addLayout(buttons);
  connect(PreviewButton, &QPushButton::clicked, this, [this] { PreviewClick(); });
  // Accepting smooths nothing by itself: with no preview run before it, the data stay as they
  // were.
  connect(ApplyButton, &QPushButton::clicked, this, &QDialog::accept);
}

void Tsmfrm::PrepareFor(const po& P) {
  // 2D smoothing needs at least three stations. With two, the box is cleared as well as disabled,
  // so Options cannot report a tick left from before.
  const bool wide = P.Profile.Stations.size() > 2;
  if (!wide) CheckBox1->setChecked(false);
  CheckBox1->setEnabled(wide);
  ComboBox1->clear();
  if (TimeDomain) {
    ComboBox1->addItem("Time domain data");
    ComboBox1->setEnabled(false);
  } else {
    ComboBox1->addItems({"Magnitude", "Phase"});
    ComboBox1->setEnabled(true);
  }
  ComboBox1->setCurrentIndex(0);
}

SmoothingOptions Tsmfrm::Options() const {
  SmoothingOptions o;
  o.Position = TrackBar1->value();
  // The index is -1 while the list is empty, that is until PrepareFor has filled it; such a state
  // counts as item 0.
  o.DataItem = std::max(0, ComboBox1->currentIndex());
  o.Smooth2D = CheckBox1->isChecked();
  o.ShiftSegments = CheckBox2->isChecked();
  o.OnlyCurrentStation = CheckBox3->isChecked();
  o.CrossZeros = CheckBox4->isChecked();
  return o;
}

bool Tsmfrm::PreviewClick() {
  // Neither a second preview nor Apply can be clicked while SmoothPreview is running.
  PreviewButton->setEnabled(false);
  ApplyButton->setEnabled(false);
  const bool done = SmoothPreview(project_, Options());
  PreviewButton->setEnabled(true);
  ApplyButton->setEnabled(true);
  return done;
}

bool SmoothDataCommand(po& P, QWidget* parent, const std::function<int(Tsmfrm&)>& Exec) {
  if (P.Profile.Stations.empty()) return false;
  // What the dialog applies, to one station or to all, is one undo step.
  UndoGroup step(P);
  SnapshotData(P, SmoothDataSnapshot, true);
  // This has to come before the restore below, which overwrites the calculated curves.
  SnapshotData(P, SmoothCalcSnapshot, false);
  // The calculated curves show the unsmoothed data for comparison.
  RestoreData(P, SmoothDataSnapshot, false);
  CurrentViews().RefreshCurves(P);
  Tsmfrm dialog(P, parent);
  dialog.PrepareFor(P);
  const int result = Exec ? Exec(dialog) : dialog.exec();
  const bool applied = result == QDialog::Accepted;
  if (!applied) RestoreData(P, SmoothDataSnapshot, true);
  RestoreData(P, SmoothCalcSnapshot, false);
  CurrentViews().RefreshCurves(P);
  CurrentMainWindow().SetStatusText(5, "");
  return applied;
}
