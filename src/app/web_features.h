#pragma once

// The Help menu's web features: the news shown at start, the check for a newer
// program archive and the short message to the makers.
//
// Nothing here holds an address, key or token: every endpoint is a setting of
// the settings file, empty until the user sets it, and a feature that lacks
// its setting says so instead of sending anything. Requests go over https
// (plain http only to the local machine), never block the window and end
// after a timeout; no error text or log line carries a request address, since
// the message service takes its token in the address.

#include <QDate>
#include <QDateTime>
#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QLineEdit;
class QPlainTextEdit;
class QNetworkAccessManager;
class BoundedRequest;

// ---- the rules, free of the network ----

// The characters after the first occurrence of the marker up to the first
// "<<" (at most 2000, never past the end of the text); empty when the marker
// is absent.
std::string ExtractNewsField(std::string_view text, std::string_view marker);

// Day stamp of the news settings: year x 365 + month x 30 + day.
int NewsDayStamp(const QDate& day);

struct NewsItem {
  int Number = 0;
  std::string Message;  // "|" already replaced by line breaks
};

// The news to show from a news body, or nothing: no number, a number not above
// the stored one, or a message meant for another of the makers' programs.
std::optional<NewsItem> NewsToShow(std::string_view body, std::string_view programFileName, int storedNumber);

// True when year, month or day of a header date is 0.
bool IsInvalidHeaderDate(int year, int month, int day);
// The update check's day number: year x 360 + month x 30 + day.
int UpdateDayNumber(const QDate& day);
// "Last version : 2023 11 5"
std::string LastVersionText(const QDate& day);

// An e-mail address needs an "@" and a ".".
bool EmailLooksValid(const std::string& email);

// The texts a message sends, one request each, in order: the program name,
// the name and company when given, the e-mail and every non-empty memo line.
// Nothing when the e-mail lacks an "@" or a ".".
std::optional<std::vector<std::string>> ChatMessageTexts(const std::string& programFileName,
                                                         const std::string& name, const std::string& company,
                                                         const std::string& email,
                                                         const std::vector<std::string>& memoLines);

// base + "/bot" + token + "/sendMessage?chat_id=" + chat + "&text=" + the
// percent-encoded text.
QUrl ChatRequestUrl(const QString& base, const QString& token, const QString& chatId, const std::string& text);

// Whether an address may be asked: https anywhere, http only on the local
// machine. An address without a scheme is taken as https.
std::optional<QUrl> AcceptableWebAddress(const QString& address, std::string* why = nullptr);

// ---- settings ----

// The web settings of the settings file. The Help > Server items take their
// captions and addresses from "server1" and "server2"; the message service
// from the "messaging" keys; the page shown when a newer archive exists from
// "updatepage".
struct WebSettings {
  std::string Server;       // "common"/"server"
  std::string Server1;      // "common"/"server1"
  std::string Server2;      // "common"/"server2"
  std::string UpdatePage;   // "common"/"updatepage"
  std::string BotAddress;   // "messaging"/"botaddress"
  std::string BotToken;     // "messaging"/"bottoken"
  std::string ChatId;       // "messaging"/"chatid"
  bool ShowNews = true;     // "news"/"show"
  static WebSettings Load();
};

// "news"/"show".
bool LoadNewsSetting();
void SaveNewsSetting(bool show);

// ---- the network ----

struct WebReply {
  bool Ok = false;  // status 200 and the body read
  int Status = 0;
  QByteArray Body;
  QDateTime LastModified;  // UTC; invalid when the header is absent
  std::string Error;       // never quotes the address
};

// Asynchronous GET and HEAD requests. Each ends within TimeoutMs however
// slowly its bytes come (headers included), is stopped as soon as its body
// passes its byte limit whatever its framing, and follows a redirect only to
// an address the address rule allows (and to this machine only from this
// machine). The callback runs on the window thread once the reply is in, the
// time is up or the request failed; never after AbortAll or the client's end.
class WebClient : public QObject {
  Q_OBJECT
 public:
  explicit WebClient(QObject* parent = nullptr);
  ~WebClient() override;
  int TimeoutMs = 15000;
  qint64 MaxReplyBytes = 64 * 1024;  // of a request that names no limit of its own
  std::string UserAgent = "qorvtem1d";
  // maxBytes < 0: MaxReplyBytes.
  void Get(const QUrl& url, bool reload, std::function<void(const WebReply&)> done, qint64 maxBytes = -1);
  void Head(const QUrl& url, std::function<void(const WebReply&)> done);
  int Pending() const { return pending_; }
  // Ends every running request; their callbacks are not called.
  void AbortAll();

 private:
  void Send(const QUrl& url, bool head, bool reload, qint64 maxBytes, std::function<void(const WebReply&)> done);
  QNetworkAccessManager* nam_;
  int pending_ = 0;
  std::vector<QPointer<BoundedRequest>> requests_;
};

// The message dialog: name, company, e-mail and the message; only its Send
// button sends.
class Tmsjfrm : public QDialog {
  Q_OBJECT
 public:
  explicit Tmsjfrm(QWidget* parent = nullptr);
  QLineEdit* Edit1;
  QLineEdit* Edit2;
  QLineEdit* Edit3;
  QPlainTextEdit* Memo1;
  // Tests answer the dialog here instead of showing it; returns the result
  // code (QDialog::Accepted for Send).
  static std::function<int(Tmsjfrm&)> ModalRun;
  int Run();
};

// The features as the main window uses them.
class WebFeatures : public QObject {
  Q_OBJECT
 public:
  explicit WebFeatures(QWidget* window);
  WebClient& Client() { return client_; }

  // The program's own file name (user agent, the news' program check) and
  // its date (the update check); taken from the running program by default.
  QString ProgramFileName;
  QDateTime ProgramDate;

  // The news at start: at most every third day, only when a server is set.
  // done(true) when a message was shown.
  void FetchNews(const QDate& today, std::function<void(bool)> done = {});
  // The update check of the archive at the server; interactive when asked for
  // from the menu (then a missing server is reported).
  void CheckForUpdate(bool interactive, std::function<void(bool)> done = {});
  // The start-up steps: news when "Show news" is on, the monthly update check
  // on the second day of a month; nothing without a server.
  void StartUp(const QDate& today);
  // Help > "Send message to us". done(number of requests sent).
  void SendMessageToUs(std::function<void(int)> done = {});

 private:
  void SendChain(std::vector<QUrl> urls, size_t next, int sent, std::function<void(int)> done);
  QWidget* window_;
  WebClient client_;
  bool connectionMessagePending_ = true;
};
