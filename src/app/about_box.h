#pragma once

#include <QString>

class QMessageBox;
class QWidget;

// The text of Help > About: the program's title, its version, what it does
// and its licence.
QString AboutText();
// Opens the About box (window-modal, closed by its OK button, deleted when
// closed) and returns it.
QMessageBox* ShowAboutBox(QWidget* parent);
