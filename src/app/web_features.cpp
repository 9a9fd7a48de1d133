/*
 * Fetches a news text, compares the program's date with that of an archive on a server, and sends
 * a user's message to a chat service, one request per line. The first functions hold the rules and
 * need no network; WebClient turns the ending of a request into one WebReply, and WebFeatures
 * joins settings, rules and client. Status 0 in a reply means that no usable answer came, and the
 * news and message features act on it. The settings file also keeps state between runs, so it is
 * loaded again after a wait before it is written.
 */
#include "app/web_features.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "core/ini_file.h"
#include "core/number_text.h"
#include "core/loopback_host.h"
#include "core/prompt.h"
#include "core/settings.h"
#include "core/text_lines.h"
#include "uikit/bounded_reply.h"

namespace {

// The news file is read into a buffer of this size; a longer body is cut.
constexpr qsizetype kNewsBufferBytes = 10000;
// A news body beyond this is no news file: the request stops.
constexpr qint64 kNewsReplyBytes = 32 * 1024;
// Send puts this into the limits of its requests; going beyond it ends in the "redirected too
// often" error.
constexpr int kMaxRedirects = 5;

}  // namespace

// ---- the rules ----

std::string ExtractNewsField(std::string_view text, std::string_view marker) {
  // The value runs from behind the marker to the next "<<", the end of the text or 2000 bytes,
  // whichever comes first: "number>>12<<" with the marker "number>>" gives "12". A missing or
  // empty marker gives an empty string.
  const size_t p = text.find(marker);
  if (p == std::string_view::npos || marker.empty()) return {};
  std::string value;
  for (size_t i = p + marker.size(); i < text.size() && value.size() < 2000; ++i) {
    if (text.compare(i, 2, "<<") == 0) break;
    value += text[i];
  }
  return value;
}

// A number for measuring short waits, not a calendar count: 2 March 2024 gives 2024 * 365 + 3 * 30
// + 2 = 738852. FetchNews stores it under "date1", so another formula would no longer fit the
// values already in the settings files.
int NewsDayStamp(const QDate& day) { return day.year() * 365 + day.month() * 30 + day.day(); }

std::optional<NewsItem> NewsToShow(std::string_view body, std::string_view programFileName, int storedNumber) {
  if (body.empty()) return std::nullopt;
  // The body's last byte (the file's closing line break) is not part of the text.
  const std::string_view text = body.substr(0, body.size() - 1);
  const std::string software = ExtractNewsField(text, "software>>");
  // News whose software field contains "qorv" is meant for one program and is dropped unless this
  // program's file name contains that field, upper and lower case aside. With any other field, or
  // none, the news passes for every program name.
  if (LowerText(software).find("qorv") != std::string::npos &&
      LowerText(std::string(programFileName)).find(software) == std::string::npos)
    return std::nullopt;
  const arofintM numbers = StrToIntArray(ExtractNewsField(text, "number>>"), 0);
  // Only a number above the stored one is new, so a news item already shown is not shown again.
  if (numbers.empty() || numbers[0] <= storedNumber) return std::nullopt;
  NewsItem item;
  item.Number = numbers[0];
  item.Message = ExtractNewsField(text, "text>>");
  std::replace(item.Message.begin(), item.Message.end(), '|', '\n');
  return item;
}

// An invalid QDate returns 0 for its year, month and day, so this also catches a date that could
// not be made.
bool IsInvalidHeaderDate(int year, int month, int day) { return year == 0 || month == 0 || day == 0; }

// Months count 30 days and years 360, which is enough to order two dates: 30 April 2024 gives
// 728790 and 1 May 2024 gives 728791. It differs from NewsDayStamp, so the two values must not be
// compared.
int UpdateDayNumber(const QDate& day) { return day.year() * 360 + day.month() * 30 + day.day(); }

std::string LastVersionText(const QDate& day) {
  return "Last version : " + std::to_string(day.year()) + " " + std::to_string(day.month()) + " " +
         std::to_string(day.day());
}

bool EmailLooksValid(const std::string& email) {
  // A rough test for both characters anywhere in the text. The "@" that the dialog starts with
  // fails it, as it has no dot.
  return email.find('@') != std::string::npos && email.find('.') != std::string::npos;
}

std::optional<std::vector<std::string>> ChatMessageTexts(const std::string& programFileName,
                                                         const std::string& name, const std::string& company,
                                                         const std::string& email,
                                                         const std::vector<std::string>& memoLines) {
  if (!EmailLooksValid(email)) return std::nullopt;
  // Each entry becomes a message of its own, in this order. Empty fields and memo lines are left
  // out, so a sender with an e-mail and two written lines but no name or company gives four
  // messages.
  std::vector<std::string> texts{programFileName};
  if (!name.empty()) texts.push_back(name);
  if (!company.empty()) texts.push_back(company);
  texts.push_back(email);
  for (const std::string& line : memoLines)
    if (!line.empty()) texts.push_back(line);
  return texts;
}

QUrl ChatRequestUrl(const QString& base, const QString& token, const QString& chatId, const std::string& text) {
  QString b = base.trimmed();
  while (b.endsWith('/')) b.chop(1);
  // Encoding keeps the whole text inside the one query value: "a&b" becomes "a%26b", where a bare
  // "&" would start another parameter.
  const QByteArray encoded = QUrl::toPercentEncoding(QString::fromStdString(text));
  return QUrl(b + "/bot" + token + "/sendMessage?chat_id=" + chatId + "&text=" + QString::fromLatin1(encoded),
              QUrl::StrictMode);
}

std::optional<QUrl> AcceptableWebAddress(const QString& address, std::string* why) {
  QString a = address.trimmed();
  auto refuse = [why](const char* text) -> std::optional<QUrl> {
    if (why) *why = text;
    return std::nullopt;
  };
  if (a.isEmpty()) return refuse("No address is set.");
  // An address typed without a scheme is taken as https, and then passes through the same checks
  // as a complete one.
  if (!a.contains("://")) a = "https://" + a;
  QUrl url(a);
  if (!url.isValid() || url.host().isEmpty()) return refuse("The address is not a valid web address.");
  const QString scheme = url.scheme().toLower();
  // Plain http is accepted only when the host is this machine. For all other schemes and hosts the
  // result is empty, and the reason goes to why if the caller gave one.
  if (scheme != "https" && !(scheme == "http" && IsLoopbackHost(url.host().toStdString())))
    return refuse("The address must be reached over https.");
  return url;
}

// ---- settings ----

WebSettings WebSettings::Load() {
  WebSettings s;
  IniFile ini(SettingsFile());
  ini.Load();
  s.Server = ini.ReadString("common", "server", ServerAddress);
  s.Server1 = ini.ReadString("common", "server1", "");
  s.Server2 = ini.ReadString("common", "server2", "");
  s.UpdatePage = ini.ReadString("common", "updatepage", "");
  s.BotAddress = ini.ReadString("messaging", "botaddress", "");
  s.BotToken = ini.ReadString("messaging", "bottoken", "");
  s.ChatId = ini.ReadString("messaging", "chatid", "");
  s.ShowNews = ini.ReadBool("news", "show", true);
  return s;
}

bool LoadNewsSetting() {
  IniFile ini(SettingsFile());
  ini.Load();
  return ini.ReadBool("news", "show", true);
}

void SaveNewsSetting(bool show) {
  IniFile ini(SettingsFile());
  // When Load returns false the file is left untouched and the new choice is not stored.
  if (!ini.Load()) return;
  ini.WriteBool("news", "show", show);
  ini.UpdateFile();
}

// ---- the network ----

namespace {
// Redirects that the address rule allows (see Send).
bool RedirectAllowed(const QUrl& from, const QUrl& to);
}  // namespace

// The manager has no parent: the client retires it itself (see the destructor).
WebClient::WebClient(QObject* parent) : QObject(parent), nam_(new QNetworkAccessManager) {
  // This setting applies to the whole application, not just to this client's manager.
  QNetworkProxyFactory::setUseSystemConfiguration(true);
}

void WebClient::Get(const QUrl& url, bool reload, std::function<void(const WebReply&)> done, qint64 maxBytes) {
  // A negative maxBytes selects the client's own limit; 0 is passed on as 0.
  Send(url, false, reload, maxBytes < 0 ? MaxReplyBytes : maxBytes, std::move(done));
}

void WebClient::Head(const QUrl& url, std::function<void(const WebReply&)> done) {
  Send(url, true, true, MaxReplyBytes, std::move(done));
}

namespace {
bool RedirectAllowed(const QUrl& from, const QUrl& to) {
  // The same rule as for the address the user set: https, or plain http to
  // this machine; and a server elsewhere may not send the program to this
  // machine's own services.
  if (!AcceptableWebAddress(to.toString())) return false;
  // Send binds from to the address first asked for, so at a later redirect the test still looks at
  // where the request began, not at the previous stop.
  const bool fromHere = IsLoopbackHost(from.host().toStdString());
  return fromHere || !IsLoopbackHost(to.host().toStdString());
}
}  // namespace

void WebClient::Send(const QUrl& url, bool head, bool reload, qint64 maxBytes,
                     std::function<void(const WebReply&)> done) {
  QNetworkRequest req(url);
  req.setHeader(QNetworkRequest::UserAgentHeader, QString::fromStdString(UserAgent));
  req.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                   reload ? QNetworkRequest::AlwaysNetwork : QNetworkRequest::PreferNetwork);
  ReplyLimits limits;
  limits.MaxBytes = std::max<qint64>(0, maxBytes);
  limits.TimeoutMs = std::max(1, TimeoutMs);
  limits.MaxRedirects = kMaxRedirects;
  ++pending_;
  // A finished request that has been deleted leaves a null QPointer behind; these are cleared here
  // so that the list does not grow with each call.
  std::erase_if(requests_, [](const QPointer<BoundedRequest>& r) { return r.isNull(); });
  auto* request = BoundedRequest::Start(
      *nam_, req, head, limits, [url](const QUrl& to) { return RedirectAllowed(url, to); },
      [this, limit = limits.MaxBytes, done = std::move(done)](const BoundedAnswer& a) {
        --pending_;
        // The reply starts as a failure and only the last branch sets Ok. The request's own ending
        // is looked at before Qt's network error and the HTTP status, so an answer that broke a
        // limit is reported as such even if its status was 200.
        WebReply r;
        r.Status = a.Status;
        using End = BoundedAnswer::End;
        const QNetworkReply::NetworkError err = a.NetworkError;
        if (a.Ending == End::TooLarge) {
          r.Error = "The server's answer is larger than " + std::to_string(limit) + " bytes.";
          r.Status = 0;
        } else if (a.Ending == End::TimedOut || a.Ending == End::Aborted) {
          r.Error = "The server did not answer in time.";
          r.Status = 0;
        } else if (a.Ending == End::RedirectRefused) {
          r.Error = "The server sent the request to an address that is not allowed.";
          r.Status = 0;
        } else if (a.Ending == End::TooManyRedirects || err == QNetworkReply::TooManyRedirectsError) {
          r.Error = "The server redirected the request too often.";
          r.Status = 0;
        } else if (err == QNetworkReply::OperationCanceledError || err == QNetworkReply::TimeoutError) {
          r.Error = "The server did not answer in time.";
        } else if (err != QNetworkReply::NoError && r.Status == 0) {
          // Qt's own error text quotes the address, which may carry a token.
          r.Error = "The server could not be reached (network error " + std::to_string(err) + ").";
        } else if (r.Status != 200) {
          // Qt reports an HTTP error such as 404 as a network error too. As its status is not 0,
          // it passes the branch above and is named by its status here.
          r.Error = "The server answered with HTTP status " + std::to_string(r.Status) + ".";
        } else {
          r.Body = a.Body;
          r.LastModified = a.LastModified;
          r.Ok = true;
        }
        if (done) done(r);
      });
  requests_.push_back(request);
}

void WebClient::AbortAll() {
  // The callbacks of a closing window's features must not run any more.
  for (const QPointer<BoundedRequest>& r : requests_)
    if (r) r->Drop();
  requests_.clear();
  // Dropped requests do not run the callback that counts down, so the counter is reset by hand.
  pending_ = 0;
}

WebClient::~WebClient() {
  // This comes first because the callbacks of running requests hold a pointer to this client.
  AbortAll();
  RetireNetworkAccess(nam_);
}

// ---- the message dialog ----

std::function<int(Tmsjfrm&)> Tmsjfrm::ModalRun;

Tmsjfrm::Tmsjfrm(QWidget* parent) : QDialog(parent, Qt::Tool) {
  setObjectName("Tmsjfrm");
  setWindowTitle("Send message ");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("Messages not in English will be ignored"));
  auto* grid = new QGridLayout;
  Edit1 = new QLineEdit;
  Edit2 = new QLineEdit;
  Edit3 = new QLineEdit("@");
  Edit1->setObjectName("Edit1");
  Edit2->setObjectName("Edit2");
  Edit3->setObjectName("Edit3");
  grid->addWidget(new QLabel("NAME"), 0, 0);
  grid->addWidget(Edit1, 0, 1);
  grid->addWidget(new QLabel("COMPANY"), 1, 0);
  grid->addWidget(Edit2, 1, 1);
  grid->addWidget(new QLabel("EMAIL"), 2, 0);
  grid->addWidget(Edit3, 2, 1);
  layout->addLayout(grid);
  Memo1 = new QPlainTextEdit;
  Memo1->setObjectName("Memo1");
  layout->addWidget(Memo1);
  auto* send = new QPushButton("Send");
  send->setObjectName("Button1");
  // Without an e-mail the dialog stays open with everything typed, and the
  // e-mail field takes the focus.
  connect(send, &QPushButton::clicked, this, [this] {
    if (!EmailLooksValid(Edit3->text().toStdString())) {
      CurrentPrompt().ShowMessage("No email!");
      Edit3->setFocus();
      return;
    }
    // Accepting is what SendMessageToUs takes as the wish to send.
    accept();
  });
  layout->addWidget(send, 0, Qt::AlignRight);
  resize(420, 320);
}

// ModalRun, when set, stands in for the modal loop and must return what exec() would,
// QDialog::Accepted for sending.
int Tmsjfrm::Run() { return ModalRun ? ModalRun(*this) : exec(); }

// ---- the features ----

WebFeatures::WebFeatures(QWidget* window) : QObject(window), window_(window), client_(this) {
  const QString path = QCoreApplication::applicationFilePath();
  ProgramFileName = QFileInfo(path).fileName();
  // CheckForUpdate takes the modification time of the executable as the program's date, so copying
  // or touching the file can change the result.
  ProgramDate = QFileInfo(path).lastModified();
  client_.UserAgent = ProgramFileName.toStdString();
  // Requests still running when the program ends are stopped with its window,
  // not waited for.
  connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] { client_.AbortAll(); });
}

void WebFeatures::FetchNews(const QDate& today, std::function<void(bool)> done) {
  auto finish = [done](bool shown) {
    if (done) done(shown);
  };
  const WebSettings s = WebSettings::Load();
  const auto base = AcceptableWebAddress(QString::fromStdString(s.Server));
  if (!base) return finish(false);
  IniFile ini(SettingsFile());
  ini.Load();
  const int stamp = NewsDayStamp(today);
  // With 738852 stored on 2 March, 4 March gives a difference of 2 and no request, while 5 March
  // gives 3 and goes on. Without a stored stamp the default 0 lets the first request through.
  if (stamp - ini.ReadInteger("news", "date1", 0) < 3) return finish(false);
  // Stamped before the request, so that a failed request waits three days too.
  ini.WriteInteger("news", "date1", stamp);
  ini.UpdateFile();
  QUrl url = *base;
  url.setPath(url.path().endsWith('/') ? url.path() + "qfiles/raznoe/news.txt"
                                       : url.path() + "/qfiles/raznoe/news.txt");
  client_.Get(url, true, [this, finish](const WebReply& r) {
    if (!r.Ok) {
      // Only a missing answer is reported, and only while the flag is set; it is cleared at once,
      // so later failures stay quiet. An HTTP error status gives no message.
      if (r.Status == 0 && connectionMessagePending_) CurrentPrompt().ShowMessage("Problem with connection to server");
      if (r.Status == 0) connectionMessagePending_ = false;
      return finish(false);
    }
    // The reply comes after FetchNews has returned, and other code may have written the settings
    // since, so they are read afresh.
    IniFile ini(SettingsFile());
    ini.Load();
    const std::string body(r.Body.constData(), static_cast<size_t>(std::min(r.Body.size(), kNewsBufferBytes)));
    const auto item = NewsToShow(body, ProgramFileName.toStdString(), ini.ReadInteger("news", "number", 0));
    if (!item) return finish(false);
    // Stored before the message opens, so the item counts as shown even if the program ends while
    // the message is up.
    ini.WriteInteger("news", "number", item->Number);
    ini.UpdateFile();
    CurrentPrompt().ShowMessage(item->Message);
    finish(true);
  }, kNewsReplyBytes);
}

void WebFeatures::CheckForUpdate(bool interactive, std::function<void(bool)> done) {
  auto finish = [done](bool newer) {
    if (done) done(newer);
  };
  const WebSettings s = WebSettings::Load();
  std::string why;
  const auto base = AcceptableWebAddress(QString::fromStdString(s.Server), &why);
  if (!base) {
    // The interactive flag matters only here. Once the archive's date is known, a message appears
    // in either mode, whether or not the archive is newer.
    if (interactive)
      CurrentPrompt().ShowMessage("The update server is not set up (setting \"server\" of section \"common\"): " +
                                  why);
    return finish(false);
  }
  QUrl url = *base;
  url.setPath(url.path().endsWith('/') ? url.path() + "qfiles/Qorvtem.zip" : url.path() + "/qfiles/Qorvtem.zip");
  const QDate programDay = ProgramDate.toLocalTime().date();
  const std::string page = s.UpdatePage.empty() ? url.toString().toStdString() : s.UpdatePage;
  // Only the archive's date is asked for: nothing is downloaded or run.
  client_.Head(url, [finish, programDay, page](const WebReply& r) {
    if (!r.Ok || !r.LastModified.isValid()) return finish(false);
    const QDate archive = r.LastModified.toLocalTime().date();
    if (IsInvalidHeaderDate(archive.year(), archive.month(), archive.day())) return finish(false);
    // The comparison is strict and by local day: an archive of the same day as the program is not
    // newer, whatever the hour.
    if (UpdateDayNumber(programDay) < UpdateDayNumber(archive)) {
      CurrentPrompt().ShowMessage(LastVersionText(archive) + "\nA newer version than this one is on the server: " +
                                  page);
      return finish(true);
    }
    CurrentPrompt().ShowMessage(LastVersionText(archive));
    finish(false);
  });
}

void WebFeatures::StartUp(const QDate& today) {
  const WebSettings s = WebSettings::Load();
  if (!AcceptableWebAddress(QString::fromStdString(s.Server))) return;
  if (s.ShowNews) FetchNews(today);
  // Loaded after FetchNews, which may just have written its stamp to the same file.
  IniFile ini(SettingsFile());
  ini.Load();
  const int check = ini.ReadInteger("common", "checkupd", 5);
  // "checkupd" is 5 while a check is due and 0 once it was started. On the 2nd of a month the
  // first start checks and stores 0, further starts that day skip it, and a start on another day
  // sets 5 again.
  if (today.day() == 2 && check == 5) {
    CheckForUpdate(false);
    ini.WriteInteger("common", "checkupd", 0);
    ini.UpdateFile();
  } else if (today.day() != 2) {
    ini.WriteInteger("common", "checkupd", 5);
    ini.UpdateFile();
  }
}

void WebFeatures::SendMessageToUs(std::function<void(int)> done) {
  auto finish = [done](int sent) {
    if (done) done(sent);
  };
  IniFile ini(SettingsFile());
  ini.Load();
  Tmsjfrm dialog(window_);
  dialog.Edit1->setText(QString::fromStdString(ini.ReadString("messaging", "ed1", "")));
  dialog.Edit2->setText(QString::fromStdString(ini.ReadString("messaging", "ed2", "")));
  dialog.Edit3->setText(QString::fromStdString(ini.ReadString("messaging", "ed3", "@")));
  const bool send = dialog.Run() == QDialog::Accepted;
  const std::string name = dialog.Edit1->text().toStdString();
  const std::string company = dialog.Edit2->text().toStdString();
  const std::string email = dialog.Edit3->text().toStdString();
  // The dialog may have been open for long, and a news reply arriving meanwhile can write to the
  // same file. Loading again keeps that change. The three fields are stored even when the dialog
  // was cancelled.
  ini.Load();
  ini.WriteString("messaging", "ed1", name);
  ini.WriteString("messaging", "ed2", company);
  ini.WriteString("messaging", "ed3", email);
  ini.UpdateFile();
  // Closing the dialog any other way than with Send sends nothing.
  if (!send) return finish(0);
  std::vector<std::string> lines;
  for (const QString& l : dialog.Memo1->toPlainText().split('\n')) lines.push_back(l.toStdString());
  const auto texts = ChatMessageTexts(ProgramFileName.toStdString(), name, company, email, lines);
  // The dialog's Send button has tested the e-mail already, but a ModalRun replacement can return
  // Accepted without that test.
  if (!texts) {
    CurrentPrompt().ShowMessage("No email!");
    return finish(0);
  }
  const WebSettings s = WebSettings::Load();
  std::string why;
  const auto base = AcceptableWebAddress(QString::fromStdString(s.BotAddress), &why);
  if (!base || s.BotToken.empty() || s.ChatId.empty()) {
    CurrentPrompt().ShowMessage(
        "Messages are not set up (settings \"botaddress\", \"bottoken\" and \"chatid\" of section \"messaging\").");
    return finish(0);
  }
  std::vector<QUrl> urls;
  for (const std::string& t : *texts)
    urls.push_back(
        ChatRequestUrl(base->toString(), QString::fromStdString(s.BotToken), QString::fromStdString(s.ChatId), t));
  SendChain(std::move(urls), 0, 0, std::move(finish));
}

// One request after the other, so that the lines arrive in their order.
void WebFeatures::SendChain(std::vector<QUrl> urls, size_t next, int sent, std::function<void(int)> done) {
  if (next >= urls.size()) {
    if (done) done(sent);
    return;
  }
  // Copied out first, because the list itself moves into the callback below.
  const QUrl url = urls[next];
  client_.Get(url, true, [this, urls = std::move(urls), next, sent, done](const WebReply& r) mutable {
    // A service that gave no answer (none in time, one beyond the limit, no
    // connection) would only take as long again for every further line.
    if (r.Status == 0) {
      if (done) done(sent);
      return;
    }
    // Any HTTP status leads on to the next line and is counted in sent; the end of the list or a
    // status of 0 ends the chain and reports the count.
    SendChain(std::move(urls), next + 1, sent + 1, std::move(done));
  });
}
