/*
 * Converts core strings and numbers to Qt text and builds tool buttons; the layout and star
 * variants reuse the plain ones.
 */
#include "uikit/widget_text.h"

#include <QLayout>
#include <QToolButton>

#include "core/missing_value.h"
#include "core/number_text.h"

QString QText(const std::string& s) { return QString::fromStdString(s); }

QString FixedText(double v, int decimals) { return QString::fromStdString(FloatToStrFixed(v, decimals, true)); }

QToolButton* MakeToolButton(QWidget* parent, const QString& text, const QString& hint, const char* objectName) {
  auto* b = new QToolButton(parent);
  if (objectName) b->setObjectName(objectName);
  b->setText(text);
  if (!hint.isEmpty()) b->setToolTip(hint);
  return b;
}

// The layout is dereferenced unchecked, so it must not be null; the button gets no object name, so
// findChild cannot find it by name.
QToolButton* MakeToolButton(QWidget* parent, QLayout* layout, const QString& text, const QString& hint) {
  QToolButton* b = MakeToolButton(parent, text, hint);
  layout->addWidget(b);
  return b;
}

QString FixedTextOrStar(double v, int decimals) { return IsMissing(v) ? QString("*") : FixedText(v, decimals); }
