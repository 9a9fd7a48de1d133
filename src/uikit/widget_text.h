#pragma once
// Numbers and texts of the core as the windows show them.

#include <QString>
#include <string>

class QLayout;
class QToolButton;
class QWidget;

// A core text (UTF-8) as a Qt string.
QString QText(const std::string& s);

// A number with the given decimals, as the core writes it for the user
// (FloatToStrFixed after leading zeros). A missing value is written as the
// core writes it too; a window that shows "*" for one says so itself.
QString FixedText(double v, int decimals);

// A plain (not auto-raised) tool button with its caption and hint; the
// object name, when given, lets tests and settings find it.
QToolButton* MakeToolButton(QWidget* parent, const QString& text, const QString& hint = {},
                            const char* objectName = nullptr);
// The same, added to a layout.
QToolButton* MakeToolButton(QWidget* parent, QLayout* layout, const QString& text, const QString& hint = {});

// As FixedText, but a missing value shows as "*" (the limit and sheet
// fields, where "*" means "not set").
QString FixedTextOrStar(double v, int decimals);
