/*
 * Builds the About box's rich text and shows it in a message box that blocks the parent window but
 * not the calling code.
 */
#include "app/about_box.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>

#include "app/version.h"
#include "core/settings.h"

QString AboutText() {
  return QString("<p><b>%1</b><br>Version %2</p>"
                 "<p>Interpretation of time-domain electromagnetic soundings with layered 1D earth models.</p>"
                 "<p>This program is free software under the GNU General Public License, version 3 or "
                 "later, and comes with no warranty. The licences of the libraries it uses are in the "
                 "file THIRD-PARTY-NOTICES installed with it.</p>")
      .arg(QString::fromStdString(ProgramTitle).toHtmlEscaped(), QString(QORV_VERSION));
}

QMessageBox* ShowAboutBox(QWidget* parent) {
  auto* box = new QMessageBox(parent);
  // open() returns at once, so the box has to delete itself on closing; the pointer handed back
  // must not be used after that.
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowTitle("About");
  box->setTextFormat(Qt::RichText);
  box->setText(AboutText());
  const QIcon icon = QApplication::windowIcon();
  if (!icon.isNull()) box->setIconPixmap(icon.pixmap(64, 64));
  box->setStandardButtons(QMessageBox::Ok);
  box->open();
  return box;
}
