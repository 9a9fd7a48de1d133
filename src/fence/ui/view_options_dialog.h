#pragma once
// "3D options" of the fence view: turn, tilt, zoom, perspective and shift of
// the view. Every control acts on the view at once, so the user sees the
// effect while the dialog is open.

#include <QDialog>
#include <functional>

class QSpinBox;
class TFenceView;

class TViewOptionsDialog : public QDialog {
  Q_OBJECT

 public:
  explicit TViewOptionsDialog(TFenceView& view, QWidget* parent = nullptr);

  QSpinBox* RotationBox = nullptr;     // degrees about the vertical, 0..359
  QSpinBox* ElevationBox = nullptr;    // degrees above the horizon, -90..90
  QSpinBox* ZoomBox = nullptr;         // 20 frames the box
  QSpinBox* PerspectiveBox = nullptr;  // 0 (nearly parallel) .. 100
  QSpinBox* HOffsetBox = nullptr;      // pixels
  QSpinBox* VOffsetBox = nullptr;

  // Shows the dialog modally; tests replace the modal run.
  static std::function<void(TViewOptionsDialog&)> ModalRun;
  void Run();

 private:
  TFenceView& view_;
};
