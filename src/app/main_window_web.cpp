// The Help menu's web commands and the start-up news and update check.

#include <QAction>
#include <QDate>
#include <QMenuBar>
#include <QProxyStyle>
#include <QUrl>

#include "app/main_window.h"
#include "app/web_features.h"
#include "core/settings.h"

namespace {

// Alt pressed and released alone must not move the keyboard focus to the menu
// bar: the interpretation windows use Alt with the mouse.
class NoAltMenuStyle : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* ret) const override {
    if (hint == QStyle::SH_MenuBar_AltKeyNavigation) return 0;
    return QProxyStyle::styleHint(hint, option, widget, ret);
  }
};

QString HostOf(const std::string& address) {
  const auto url = AcceptableWebAddress(QString::fromStdString(address));
  return url ? url->host() : QString();
}

}  // namespace

void TMainForm::ConnectWebCommands() {
  auto* style = new NoAltMenuStyle;
  style->setParent(menuBar());
  menuBar()->setStyle(style);

  web_ = new WebFeatures(this);
  auto on = [this](const char* name, auto&& fn) { connect(Action(name), &QAction::triggered, this, fn); };
  on("Shownews1", [] { SaveNewsSetting(!LoadNewsSetting()); });
  on("Checkforupdates1", [this] { web_->CheckForUpdate(true); });
  on("Sendmessagetous1", [this] { web_->SendMessageToUs(); });
  for (const char* item : {"qorvsite1", "qorvsite2"}) {
    on(item, [item] {
      const WebSettings s = WebSettings::Load();
      const std::string& address = std::string(item) == "qorvsite1" ? s.Server1 : s.Server2;
      if (AcceptableWebAddress(QString::fromStdString(address))) ServerAddress = address;
    });
  }
  UpdateWebMenu();
  // Only when the user has set a server up; the requests run in the background.
  web_->StartUp(QDate::currentDate());
}

void TMainForm::UpdateWebMenu() {
  const WebSettings s = WebSettings::Load();
  Action("Shownews1")->setChecked(s.ShowNews);
  const std::pair<const char*, const std::string*> servers[] = {{"qorvsite1", &s.Server1},
                                                                {"qorvsite2", &s.Server2}};
  int n = 1;
  for (auto [item, address] : servers) {
    const QString host = HostOf(*address);
    QAction* a = Action(item);
    a->setText(host.isEmpty() ? QString("Server %1").arg(n) : host);
    a->setEnabled(!host.isEmpty());
    a->setCheckable(true);
    a->setChecked(!host.isEmpty() && *address == ServerAddress);
    ++n;
  }
}
