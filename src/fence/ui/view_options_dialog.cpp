/*
 * Ties six spin boxes directly to the fields of a TFenceView, with no copy and no undo. A change
 * writes its one field and asks the view to repaint. The boxes hold references into the view, so
 * the view must outlive the dialog.
 */
#include "fence/ui/view_options_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QSpinBox>
#include <cmath>

#include "fence/ui/fence_view.h"

std::function<void(TViewOptionsDialog&)> TViewOptionsDialog::ModalRun;

TViewOptionsDialog::TViewOptionsDialog(TFenceView& view, QWidget* parent) : QDialog(parent), view_(view) {
  setObjectName("View3DOptions");
  setWindowTitle("3D options");
  auto* form = new QFormLayout(this);
  // Each box sets its own value only, so that the others keep their
  // fractions (a turn by the mouse goes in half degrees).
  auto box = [&](const char* name, const QString& label, int lo, int hi, double& value) {
    auto* s = new QSpinBox(this);
    s->setObjectName(name);
    s->setRange(lo, hi);
    // Set after the range, which would otherwise cut it to the default 0..99, and before the
    // connection, so that opening the dialog writes nothing back: 30.5 shows as 31 but stays 30.5.
    s->setValue(static_cast<int>(std::lround(value)));
    form->addRow(label, s);
    connect(s, &QSpinBox::valueChanged, this, [this, &value](int v) {
      value = v;
      view_.update();
    });
    return s;
  };
  RotationBox = box("Rotation", "Rotation", 0, 359, view.Rotation);
  ElevationBox = box("Elevation", "Elevation", -90, 90, view.Elevation);
  ZoomBox = box("Zoom", "Zoom", -200, 400, view.Zoom);
  PerspectiveBox = box("Perspective", "Perspective", 0, 100, view.Perspective);
  HOffsetBox = box("HorizOffset", "Horizontal offset", -5000, 5000, view.HOffset);
  VOffsetBox = box("VertOffset", "Vertical offset", -5000, 5000, view.VOffset);
  RotationBox->setWrapping(true);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  // Close carries the reject role, hence this signal.
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::accept);
  form->addRow(buttons);
}

void TViewOptionsDialog::Run() {
  if (ModalRun) {
    ModalRun(*this);
    return;
  }
  exec();
}
