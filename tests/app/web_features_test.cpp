/*
 * Tests the news fetch, the update check and the message form against HTTP servers on this
 * machine, and the text, address and date rules behind them as plain functions. A test writes its
 * settings to the ini file, calls a feature with a callback and runs the event loop until the
 * callback has filled an optional. What the user would be told collects in prompt_.Messages, and
 * Qt's log output in gLog. Settings have to be in the file before the call that needs them.
 * Further tests send redirects, oversized, trickling and endless answers to check the client's
 * limits, and the last ones drive the main window's Help menu and the message dialog.
 */
#include "app/web_features.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QElapsedTimer>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <optional>
#include <string>
#include <vector>

#include "app/app_fixture.h"
#include "app/qt_prompt.h"
#include "core/ini_file.h"
#include "support/event_loop_watch.h"
#include "support/flood_server.h"
#include "support/loopback_server.h"

namespace {

// The tests look for this exact string in the request paths, where it belongs, and in the messages
// and the log, where it must not appear.
const std::string kToken = "123456789:AAbbCCddEEffGGhhIIjjKKllMMnnOOppQ_x";

// Records messages instead of opening a box, so no test waits for a click and the order and number
// of messages can be compared.
class WebFeaturesPrompt : public Prompt {
 public:
  void ShowMessage(const std::string& text) override { Messages.push_back(text); }
  std::vector<std::string> Messages;
};

// A global, because Qt takes a plain function pointer as message handler and Capture has no other
// way to reach the fixture. SetUp empties it for each test.
QString gLog;
void Capture(QtMsgType, const QMessageLogContext&, const QString& m) { gLog += m + "\n"; }

// The web features over a fresh settings file and a loopback server.
class WebFeaturesTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    InstallPrompt(&prompt_);
    gLog.clear();
    previous_ = qInstallMessageHandler(Capture);
  }
  // Undoes SetUp in reverse. ModalRun is static and may hold a lambda that refers to locals of the
  // finished test, so it must not stay set for the next one.
  void TearDown() override {
    qInstallMessageHandler(previous_);
    InstallPrompt(nullptr);
    Tmsjfrm::ModalRun = nullptr;
    AppTest::TearDown();
  }
  // Loads the file before writing, so the keys set earlier survive; a test builds up its settings
  // with several calls.
  static void Set(const char* section, const char* key, const std::string& value) {
    IniFile ini(SettingsFile());
    ini.Load();
    ini.WriteString(section, key, value);
    ini.UpdateFile();
  }
  // Reads the file afresh on every call and so sees what the program itself stored. A missing key
  // gives -1.
  static int ReadInt(const char* section, const char* key) {
    IniFile ini(SettingsFile());
    ini.Load();
    return ini.ReadInteger(section, key, -1);
  }
  // Runs the event loop until the callback has been called.
  template <class T>
  static std::optional<T> Wait(std::optional<T>& result, int ms = 5000) {
    (void)QTest::qWaitFor([&] { return result.has_value(); }, ms);
    // On a timeout this is still empty, and an empty optional equals neither true nor false.
    // EXPECT_EQ(Wait(x), false) therefore also proves that the callback came. Reset the optional
    // before using it again, or the wait ends at once with the old value.
    return result;
  }
  WebFeaturesPrompt prompt_;
  QtMessageHandler previous_ = nullptr;
  QWidget window_;
};

// A field runs from its marker to the next "<<", or to the end of the text if there is none. A
// single "<" belongs to the value, as "a<b" shows, and a missing marker gives an empty string.
TEST(NewsRules, FieldExtraction) {
  struct Case {
    std::string text, marker, value;
  } cases[] = {
      {"a number>>12<< b", "number>>", "12"},
      {"x text>>one|two<<", "text>>", "one|two"},
      {"no marker here", "number>>", ""},
      {"text>>runs to the end", "text>>", "runs to the end"},
      {"text>><<", "text>>", ""},
      {"text>>a<b<<", "text>>", "a<b"},
  };
  for (const Case& c : cases) EXPECT_EQ(ExtractNewsField(c.text, c.marker), c.value) << c.text;
  // A value is cut at 2000 characters: of the 3000 given here, 1000 are dropped.
  EXPECT_EQ(ExtractNewsField("text>>" + std::string(3000, 'x'), "text>>").size(), 2000u);
}

// An item is shown if its number is above the stored one: 12 against 11 is, 12 against 12 is not.
// Without a number there is nothing to show. A "|" in the text becomes a line break, and "qorvtem"
// as the addressed software also reaches the program named "qorvtem1d".
TEST(NewsRules, WhatIsShown) {
  struct Case {
    std::string body, program;
    int stored;
    std::optional<int> number;
    std::string message;
  } cases[] = {
      {"number>>12<< text>>first|second<<\n", "qorvtem1d", 11, 12, "first\nsecond"},
      {"number>>12<< text>>first<<\n", "qorvtem1d", 12, std::nullopt, ""},
      {"text>>no number<<\n", "qorvtem1d", 0, std::nullopt, ""},
      // Meant for another of the makers' programs: not shown.
      {"number>>5<< software>>qorvmt<< text>>x<<\n", "qorvtem1d", 0, std::nullopt, ""},
      {"number>>5<< software>>qorvtem<< text>>mine<<\n", "qorvtem1d", 0, 5, "mine"},
      // Meant for everybody.
      {"number>>5<< software>>all<< text>>all of you<<\n", "qorvtem1d", 0, 5, "all of you"},
      // Without a closing "<<" the message runs to the last-but-one character.
      {"number>>7<< text>>open end!\n", "qorvtem1d", 0, 7, "open end!"},
  };
  for (const Case& c : cases) {
    const auto item = NewsToShow(c.body, c.program, c.stored);
    // Once both sides agree on having a value, *c.number below can be read without a further test.
    ASSERT_EQ(item.has_value(), c.number.has_value()) << c.body;
    if (item) {
      EXPECT_EQ(item->Number, *c.number);
      EXPECT_EQ(item->Message, c.message);
    }
  }
}

// Plain http is accepted for this machine only, https for any of the hosts tried, and ftp not at
// all. An address without a scheme is taken as https.
TEST(WebRules, AddressesMessagesAndDates) {
  struct Case {
    const char* address;
    bool ok;
  } addresses[] = {
      {"", false},
      {"http://example.org", false},
      {"https://example.org", true},
      {"example.org/base", true},
      {"http://127.0.0.1:8080", true},
      {"http://localhost:1", true},
      {"ftp://example.org", false},
  };
  for (const Case& c : addresses) EXPECT_EQ(AcceptableWebAddress(c.address).has_value(), c.ok) << c.address;
  EXPECT_EQ(AcceptableWebAddress("example.org")->scheme(), "https");

  // An e-mail address needs both an "@" and a dot: "me@host" lacks the dot, "me.host" the "@".
  // Either way there is no list of texts at all, rather than a shorter one.
  EXPECT_FALSE(ChatMessageTexts("qorvtem1d", "a", "b", "me@host", {"x"}));
  EXPECT_FALSE(ChatMessageTexts("qorvtem1d", "a", "b", "me.host", {"x"}));
  // Empty fields and empty lines are left out, so six inputs shrink to three texts, with the
  // program's name in front.
  const auto three = ChatMessageTexts("qorvtem1d", "", "", "me@host.org", {"", "hello", ""});
  ASSERT_TRUE(three);
  EXPECT_EQ(*three, (std::vector<std::string>{"qorvtem1d", "me@host.org", "hello"}));

  // The base ends in a slash, which must not be doubled in the path. The text holds "&" and "=",
  // which would split it into further parameters if they were not encoded.
  const QUrl url = ChatRequestUrl("https://api.example.org/", "T0K", "-100200300", "a b&c=d");
  EXPECT_EQ(url.path(), "/botT0K/sendMessage");
  EXPECT_EQ(QUrlQuery(url).queryItemValue("chat_id"), "-100200300");
  EXPECT_EQ(QUrlQuery(url).queryItemValue("text", QUrl::FullyDecoded), "a b&c=d");

  EXPECT_TRUE(IsInvalidHeaderDate(0, 11, 5));
  EXPECT_FALSE(IsInvalidHeaderDate(2023, 11, 5));
  EXPECT_EQ(LastVersionText(QDate(2023, 11, 5)), "Last version : 2023 11 5");
  // Here 2024 * 365 + 30 + 3 = 738793. Years count as 365 days, so the stamp is a number for
  // comparing dates, not a true day count.
  EXPECT_EQ(NewsDayStamp(QDate(2024, 1, 3)), 2024 * 365 + 30 + 3);
}

TEST_F(WebFeaturesTest, NewsEveryThirdDayAndOnlyNewMessages) {
  LoopbackServer server([](const QString& path, const QUrlQuery&) -> std::pair<int, QByteArray> {
    if (path == "/qfiles/raznoe/news.txt") return {200, "number>>12<< text>>line one|line two<<\n"};
    return {404, ""};
  });
  Set("common", "server", server.Address());
  Set("news", "number", "11");
  const QDate day(2026, 3, 10);
  // Two days since the last fetch is one too few: the callback reports false and the server sees
  // no request.
  Set("news", "date1", std::to_string(NewsDayStamp(day) - 2));
  WebFeatures web(&window_);
  std::optional<bool> shown;
  web.FetchNews(day, [&](bool s) { shown = s; });
  EXPECT_EQ(Wait(shown), false);
  EXPECT_TRUE(server.Paths.empty());

  // Exactly three days is enough. The fetch then shows the message and stores both its number and
  // the day.
  Set("news", "date1", std::to_string(NewsDayStamp(day) - 3));
  shown.reset();
  web.FetchNews(day, [&](bool s) { shown = s; });
  EXPECT_EQ(Wait(shown), true);
  ASSERT_EQ(server.Paths.size(), 1u);
  EXPECT_EQ(server.Methods[0], "GET");
  EXPECT_EQ(prompt_.Messages, (std::vector<std::string>{"line one\nline two"}));
  EXPECT_EQ(ReadInt("news", "number"), 12);
  EXPECT_EQ(ReadInt("news", "date1"), NewsDayStamp(day));

  // Three days later the same message is not shown again.
  shown.reset();
  web.FetchNews(day.addDays(3), [&](bool s) { shown = s; });
  EXPECT_EQ(Wait(shown), false);
  // The second request shows that the news was due again and was read; the stored number 12 is
  // what keeps the same message from being shown twice.
  EXPECT_EQ(server.Paths.size(), 2u);
  EXPECT_EQ(prompt_.Messages.size(), 1u);
}

TEST_F(WebFeaturesTest, SilentServerTimesOutAndMalformedAnswerShowsNothing) {
  // Status 0 makes the server accept the request and stay silent, so the client's own time limit
  // has to end it.
  LoopbackServer silent([](const QString&, const QUrlQuery&) -> std::pair<int, QByteArray> { return {0, ""}; });
  Set("common", "server", silent.Address());
  WebFeatures web(&window_);
  // Far below the 5000 ms of Wait, so the callback comes from the client's time limit while the
  // test is still waiting.
  web.Client().TimeoutMs = 300;
  std::optional<bool> shown;
  web.FetchNews(QDate(2026, 3, 10), [&](bool s) { shown = s; });
  EXPECT_EQ(Wait(shown), false);
  EXPECT_EQ(prompt_.Messages, (std::vector<std::string>{"Problem with connection to server"}));
  // Once per run.
  Set("news", "date1", "0");
  // Makes the fetch due again, so that the missing second message is due to the once-per-run rule
  // and not to a skipped request.
  shown.reset();
  web.FetchNews(QDate(2026, 3, 10), [&](bool s) { shown = s; });
  EXPECT_EQ(Wait(shown), false);
  EXPECT_EQ(prompt_.Messages.size(), 1u);

  LoopbackServer broken([](const QString&, const QString&, const QUrlQuery&) {
    // Status -1 sends the bytes as they stand, without a status line or headers around them.
    return LoopbackServer::Answer{-1, "this is not HTTP at all\r\n\r\n", {}};
  });
  Set("common", "server", broken.Address());
  Set("news", "date1", "0");
  shown.reset();
  web.FetchNews(QDate(2026, 3, 10), [&](bool s) { shown = s; });
  EXPECT_EQ(Wait(shown), false);
  EXPECT_EQ(prompt_.Messages.size(), 1u);
}

// One GET through the client, waited for.
WebReply GetNow(WebClient& client, const std::string& address, qint64 maxBytes = -1) {
  std::optional<WebReply> reply;
  client.Get(QUrl(QString::fromStdString(address)), true, [&](const WebReply& r) { reply = r; }, maxBytes);
  (void)QTest::qWaitFor([&] { return reply.has_value(); }, 10000);
  // If no reply comes within ten seconds, the failure is recorded here and the caller gets a
  // default reply, so its own checks still run.
  EXPECT_TRUE(reply.has_value()) << address;
  return reply.value_or(WebReply{});
}

TEST_F(WebFeaturesTest, RedirectsAreFollowedOnlyWhereTheFirstAddressCouldHaveBeen) {
  LoopbackServer server([](const QString&, const QString& path, const QUrlQuery&) -> LoopbackServer::Answer {
    if (path == "/fine") return {200, "fine", {}};
    if (path == "/to-http-elsewhere") return {302, "", "Location: http://example.invalid/news.txt\r\n"};
    if (path == "/to-ftp") return {301, "", "Location: ftp://example.invalid/news.txt\r\n"};
    if (path == "/to-file") return {302, "", "Location: file:///etc/passwd\r\n"};
    // "/here" ends up in this line and is sent on to "/fine" on the same server. That is plain
    // http to this machine, which a first address may use as well.
    return {302, "", "Location: /fine\r\n"};  // within this machine
  });
  WebClient client;
  const struct {
    const char* path;
    bool ok;
    const char* error;
  } cases[] = {
      {"here", true, ""},
      {"to-http-elsewhere", false, "not allowed"},
      // Qt itself follows no redirect to another scheme: the 3xx answer ends it.
      {"to-ftp", false, ""},
      {"to-file", false, ""},
  };
  for (const auto& c : cases) {
    // Address() ends in a slash, so the paths in the table are written without one.
    const WebReply r = GetNow(client, server.Address() + c.path);
    EXPECT_EQ(r.Ok, c.ok) << c.path << ": " << r.Error;
    if (c.ok) {
      EXPECT_EQ(r.Body, "fine");
    }
    // An empty string is found in any text, so the rows with "" say nothing about the wording of
    // the error.
    EXPECT_NE(r.Error.find(c.error), std::string::npos) << c.path << ": " << r.Error;
  }
}

TEST_F(WebFeaturesTest, RepliesBeyondTheirLimitAreStopped) {
  // 200 * 1024 = 204800 bytes, more than six times the limit of 32768 used below.
  const QByteArray big(200 * 1024, 'n');
  LoopbackServer server([&](const QString&, const QString& path, const QUrlQuery&) -> LoopbackServer::Answer {
    if (path == "/chunked") {
      // No length announced: the body is counted as it comes.
      QByteArray raw = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
      // Hex 1000 is 4096, the length of each chunk; 50 of them make 204800 bytes, as many as the
      // plain body.
      for (int k = 0; k < 50; ++k) raw += "1000\r\n" + QByteArray(4096, 'c') + "\r\n";
      return {-1, raw + "0\r\n\r\n", {}};
    }
    return {200, path == "/small" ? QByteArray("number>>1<<\n") : big, {}};
  });
  WebClient client;
  const WebReply small = GetNow(client, server.Address() + "small", 32 * 1024);
  EXPECT_TRUE(small.Ok) << small.Error;
  for (const char* path : {"big", "chunked"}) {
    const WebReply r = GetNow(client, server.Address() + path, 32 * 1024);
    EXPECT_FALSE(r.Ok) << path;
    // The part received before the limit is dropped, so a caller cannot take a cut body for a
    // whole one.
    EXPECT_TRUE(r.Body.isEmpty()) << path;
    EXPECT_NE(r.Error.find("larger than 32768 bytes"), std::string::npos) << path << ": " << r.Error;
  }
  // The news asks with its own few-kilobyte limit.
  Set("common", "server", server.Address());
  WebFeatures web(&window_);
  LoopbackServer news([&](const QString&, const QUrlQuery&) -> std::pair<int, QByteArray> {
    return {200, "number>>99<< text>>" + big + "<<\n"};
  });
  Set("common", "server", news.Address());
  std::optional<bool> shown;
  web.FetchNews(QDate(2026, 3, 10), [&](bool s) { shown = s; });
  EXPECT_EQ(Wait(shown), false);
  // An answer that was stopped must not store its number either, or a later message with a lower
  // number would never be shown.
  EXPECT_NE(ReadInt("news", "number"), 99);
}

TEST_F(WebFeaturesTest, ASlowTrickleEndsAtTheOverallLimit) {
  // One byte every 50 ms would keep a per-byte timeout from ever running out.
  DribblingServer server(50);
  WebClient client;
  // At one byte per 50 ms about 12 bytes arrive in this time. The limit has to count from the
  // start of the request, not from the last byte.
  client.TimeoutMs = 600;
  QElapsedTimer clock;
  clock.start();
  const WebReply r = GetNow(client, server.Address() + "news.txt");
  EXPECT_FALSE(r.Ok);
  EXPECT_EQ(r.Error, "The server did not answer in time.");
  // The request that ran out of time is not sent a second time.
  EXPECT_EQ(server.Requests, 1);
  EXPECT_LT(clock.elapsed(), 5000);
}

// Servers that flood their answers: an endless chunked body, a chunked body
// far beyond every feature's limit and a header block that never ends. Each
// feature's request ends at its byte limit or its time limit, holds no more
// than a few megabytes however much the server sends, and the window's event
// loop keeps turning meanwhile.
TEST_F(WebFeaturesTest, FloodedAnswersEndAtTheirLimitWithoutHoldingTheWindow) {
  enum Feature { News, Update, Message };
  struct Case {
    Feature feature;
    FloodServer::Kind kind;
    bool endsByTime;  // an answer that never passes the byte limit in time
  } cases[] = {
      {News, FloodServer::Kind::EndlessChunked, false},    {News, FloodServer::Kind::OversizedChunked, false},
      {News, FloodServer::Kind::EndlessHeaders, true},     {Update, FloodServer::Kind::EndlessChunked, false},
      {Update, FloodServer::Kind::OversizedChunked, false}, {Update, FloodServer::Kind::EndlessHeaders, true},
      {Message, FloodServer::Kind::EndlessChunked, false}, {Message, FloodServer::Kind::OversizedChunked, false},
      {Message, FloodServer::Kind::EndlessHeaders, true},
  };
  constexpr int kLimitMs = 1500;
  for (const Case& c : cases) {
    const std::string label = std::to_string(c.feature) + "/" + std::to_string(static_cast<int>(c.kind));
    FloodServer server(c.kind, 16 * 1024 * 1024);
    // GTEST_SKIP leaves the whole test, so the remaining rows are not run either.
    if (!server.Listening()) GTEST_SKIP() << "no loopback server can listen here";
    Set("common", "server", server.Address());
    Set("news", "date1", "0");
    // All three features get their settings in every pass, so the rows differ only in which one is
    // called.
    Set("messaging", "botaddress", server.Address());
    Set("messaging", "bottoken", kToken);
    Set("messaging", "chatid", "-1");
    // Stands in for the user at the message dialog: fills in the e-mail and three lines and
    // accepts, so the feature goes on to send.
    Tmsjfrm::ModalRun = [](Tmsjfrm& d) {
      d.Edit3->setText("ann@geo.org");
      d.Memo1->setPlainText("one\ntwo\nthree");
      return int(QDialog::Accepted);
    };
    WebFeatures web(&window_);
    // The oversized body would take far longer than this to end by itself.
    web.Client().TimeoutMs = c.endsByTime || c.kind == FloodServer::Kind::EndlessChunked ? kLimitMs : 20000;
    // An int serves all three callbacks: false becomes 0, and so does a count of no texts sent.
    // One check then covers every feature.
    std::optional<int> ended;
    EventLoopWatch watch;
    if (c.feature == News) web.FetchNews(QDate(2026, 3, 10), [&](bool shown) { ended = shown; });
    if (c.feature == Update) web.CheckForUpdate(false, [&](bool newer) { ended = newer; });
    if (c.feature == Message) web.SendMessageToUs([&](int sent) { ended = sent; });
    (void)QTest::qWaitFor([&] { return ended.has_value(); }, 30000);
    watch.Stop();
    ASSERT_TRUE(ended.has_value()) << label;
    EXPECT_EQ(*ended, 0) << label;
    // The callback alone is not enough; the client must not keep the request open behind it.
    EXPECT_EQ(web.Client().Pending(), 0) << label;
    EXPECT_LT(watch.ElapsedMs(), kLimitMs + 1500) << label;
    // One line's request failed: the rest of the message is not sent into the same flood.
    EXPECT_EQ(server.Requests(), 1) << label;
    // A window held by the flood stalls for the whole flood (seconds); half a
    // second leaves room for a loaded two-core test machine's scheduling.
    EXPECT_LT(watch.LongestGapMs(), 500) << label;
    // Memory may grow by 32 MB at most, so the flood cannot simply be collected and measured at
    // the end.
    EXPECT_LT(watch.PeakGrowthBytes(), 32 * 1024 * 1024) << label;
  }
}

// The same floods through the client itself, with the reason for the end.
TEST_F(WebFeaturesTest, FloodedAnswersSayWhichLimitEndedThem) {
  struct Case {
    FloodServer::Kind kind;
    const char* error;
  } cases[] = {
      {FloodServer::Kind::EndlessChunked, "larger than 65536 bytes"},
      {FloodServer::Kind::OversizedChunked, "larger than 65536 bytes"},
      {FloodServer::Kind::EndlessHeaders, "did not answer in time"},
      // A compressed body that expands without end: the byte limit holds
      // for what the program would be given, long before the time limit.
      {FloodServer::Kind::EndlessGzip, "larger than 65536 bytes"},
  };
  for (const Case& c : cases) {
    FloodServer server(c.kind, 4 * 1024 * 1024);
    if (!server.Listening()) GTEST_SKIP() << "no loopback server can listen here";
    WebClient client;
    // The gzip row gets more time so that its byte limit comes first. Its 8000 ms still lie below
    // the ten seconds GetNow waits.
    client.TimeoutMs = c.kind == FloodServer::Kind::EndlessGzip ? 8000 : 1000;
    // 64 * 1024 = 65536, the number the error texts in the table name.
    const WebReply r = GetNow(client, server.Address() + "news.txt", 64 * 1024);
    EXPECT_FALSE(r.Ok);
    EXPECT_TRUE(r.Body.isEmpty());
    EXPECT_NE(r.Error.find(c.error), std::string::npos) << r.Error;
  }
}

// A window that closes ends its requests: nothing runs on, and no callback
// reaches the features after their window is gone.
TEST_F(WebFeaturesTest, ClosingTheWindowEndsItsRequests) {
  FloodServer server(FloodServer::Kind::EndlessChunked);
  if (!server.Listening()) GTEST_SKIP() << "no loopback server can listen here";
  Set("common", "server", server.Address());
  auto* window = new QWidget;
  // web is not deleted by the test itself: deleting its window has to end it and its request.
  auto* web = new WebFeatures(window);
  // A minute here and 1 << 30 bytes below keep both limits out of reach, so the deleted window is
  // the one thing left to end the request.
  web->Client().TimeoutMs = 60000;
  bool called = false;
  web->Client().Get(QUrl(QString::fromStdString(server.Address() + "news.txt")), true,
                    [&](const WebReply&) { called = true; }, 1 << 30);
  (void)QTest::qWaitFor([&] { return server.Requests() == 1; }, 5000);
  ASSERT_EQ(server.Requests(), 1);
  ASSERT_EQ(server.HangUps(), 0);
  delete window;
  // The server sees the client hang up: the request was ended, not merely
  // left unread (a stalled client would keep the connection open).
  EXPECT_TRUE(QTest::qWaitFor([&] { return server.HangUps() == 1; }, 5000));
  // Taken after the hang-up. The count must stay the same over the next 300 ms, and the callback
  // must not come in that time.
  const std::int64_t sentAfterHangUp = server.BytesSent();
  QTest::qWait(300);
  EXPECT_FALSE(called);
  EXPECT_EQ(server.BytesSent(), sentAfterHangUp);
}

// A program whose window has closed ends at once, even while the lookup of a
// host name it no longer waits for hangs in the resolver (the program would
// otherwise live on until the resolver gives up).
TEST_F(WebFeaturesTest, AHangingNameLookupDoesNotKeepTheProgramAlive) {
  // Runs as a separate process, because what is measured is how long a whole program takes to
  // exit.
  QProcess child;
  child.setProcessChannelMode(QProcess::MergedChannels);
  QElapsedTimer clock;
  clock.start();
  child.start(QORV_HANGING_LOOKUP_CHILD, {});
  ASSERT_TRUE(child.waitForStarted(10000));
  // Longer than the lookup hangs, so a child that lives on too long still finishes here and fails
  // at the clock below, with its output printed.
  ASSERT_TRUE(child.waitForFinished(60000));
  const QByteArray out = child.readAll();
  EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
  EXPECT_TRUE(out.contains("The server did not answer in time.")) << out.toStdString();
  // The lookup hangs for 30 s; the request's limit is 0.3 s.
  EXPECT_LT(clock.elapsed(), 10000) << out.toStdString();
}

TEST_F(WebFeaturesTest, NewsIsShownAsPlainText) {
  // Qt would take this for rich text if left to guess: it would try to load the image and show the
  // word in bold.
  const std::string marked = "<img src=\"file:///etc/hostname\"><b>bold</b>";
  LoopbackServer server([&](const QString&, const QUrlQuery&) -> std::pair<int, QByteArray> {
    return {200, QByteArray::fromStdString("number>>5<< text>>" + marked + "<<\n")};
  });
  Set("common", "server", server.Address());
  // The real prompt is needed here, because the text format is a property of the message box it
  // opens.
  QtPrompt qtPrompt(&window_);
  InstallPrompt(&qtPrompt);
  std::optional<Qt::TextFormat> format;
  QString text;
  QTimer poll;
  // While the box is open, its event loop runs this timer. The function notes the format and text
  // and then closes the box, which would otherwise stay open and hold up the callback.
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    format = box->textFormat();
    text = box->text();
    box->done(QMessageBox::Ok);
  });
  poll.start(10);
  WebFeatures web(&window_);
  std::optional<bool> shown;
  web.FetchNews(QDate(2026, 3, 10), [&](bool s) { shown = s; });
  EXPECT_EQ(Wait(shown), true);
  // Put back before the assertions, since a failed ASSERT leaves the function and destroys
  // qtPrompt while it is still installed.
  InstallPrompt(&prompt_);
  ASSERT_TRUE(format.has_value());
  EXPECT_EQ(*format, Qt::PlainText);
  EXPECT_EQ(text.toStdString(), marked);
}

TEST_F(WebFeaturesTest, NothingIsRequestedWithoutAServer) {
  WebFeatures web(&window_);
  std::optional<bool> done;
  web.FetchNews(QDate(2026, 3, 10), [&](bool s) { done = s; });
  // No wait is needed: without a server the callback comes before FetchNews returns.
  EXPECT_EQ(done, false);
  done.reset();
  web.CheckForUpdate(true, [&](bool s) { done = s; });
  EXPECT_EQ(done, false);
  // One message after two calls: the news stays silent about a missing server, while the update
  // check called with true says so.
  ASSERT_EQ(prompt_.Messages.size(), 1u);
  EXPECT_NE(prompt_.Messages[0].find("not set up"), std::string::npos);
  // Plain http to another machine is refused before anything is sent.
  Set("common", "server", "http://192.0.2.1/");
  done.reset();
  web.CheckForUpdate(true, [&](bool s) { done = s; });
  EXPECT_EQ(done, false);
  // Nothing pending, together with a callback that has already come, shows that the address was
  // turned down before a request was made.
  EXPECT_EQ(web.Client().Pending(), 0);
}

TEST_F(WebFeaturesTest, UpdateCheckComparesTheArchiveDateOnly) {
  // The server's lambda holds this by reference, so changing it below changes the next answer.
  QByteArray lastModified = "Sun, 05 Nov 2023 12:00:00 GMT";
  LoopbackServer server([&](const QString&, const QString& path, const QUrlQuery&) {
    if (path != "/qfiles/Qorvtem.zip") return LoopbackServer::Answer{404, "", {}};
    return LoopbackServer::Answer{200, "PK-not-to-be-read", "Last-Modified: " + lastModified + "\r\n"};
  });
  Set("common", "server", server.Address());
  Set("common", "updatepage", "https://example.org/download");
  WebFeatures web(&window_);
  // The same moment as the archive's date. Equal dates do not count as newer, so the check gives
  // false but still tells the date.
  web.ProgramDate = QDateTime(QDate(2023, 11, 5), QTime(12, 0), Qt::UTC);
  std::optional<bool> newer;
  web.CheckForUpdate(true, [&](bool n) { newer = n; });
  EXPECT_EQ(Wait(newer), false);
  ASSERT_EQ(server.Methods.size(), 1u);
  // HEAD asks for the headers alone; the archive itself is not fetched to learn its date.
  EXPECT_EQ(server.Methods[0], "HEAD");
  EXPECT_EQ(prompt_.Messages, (std::vector<std::string>{"Last version : 2023 11 5"}));

  lastModified = "Tue, 05 Dec 2023 12:00:00 GMT";
  newer.reset();
  web.CheckForUpdate(true, [&](bool n) { newer = n; });
  EXPECT_EQ(Wait(newer), true);
  ASSERT_EQ(prompt_.Messages.size(), 2u);
  EXPECT_NE(prompt_.Messages[1].find("Last version : 2023 12 5"), std::string::npos);
  EXPECT_NE(prompt_.Messages[1].find("https://example.org/download"), std::string::npos);

  // No date in the answer: silent.
  lastModified = "never";
  newer.reset();
  web.CheckForUpdate(true, [&](bool n) { newer = n; });
  EXPECT_EQ(Wait(newer), false);
  EXPECT_EQ(prompt_.Messages.size(), 2u);
}

// Every text is a request of its own, in the order program, name, e-mail and then the lines of the
// memo. Blank fields and lines are skipped: "first line", an empty line and "second" make five
// requests with the name given, not six.
TEST_F(WebFeaturesTest, MessagesGoOnlyOnSendInOrderAndKeepTheTokenOutOfEveryOutput) {
  LoopbackServer server([](const QString&, const QUrlQuery&) -> std::pair<int, QByteArray> {
    return {200, "{\"ok\":true}"};
  });
  Set("messaging", "botaddress", server.Address());
  Set("messaging", "bottoken", kToken);
  Set("messaging", "chatid", "-100200300");
  WebFeatures web(&window_);
  web.ProgramFileName = "qorvtem1d";

  struct Case {
    std::string name, email, memo;
    bool send;
    std::vector<std::string> texts;
    std::vector<std::string> messages;
  } cases[] = {
      {"Ann", "ann@geo.org", "first line\n\nsecond", true, {"qorvtem1d", "Ann", "ann@geo.org", "first line", "second"}, {}},
      {"", "ann@geo.org", "one", true, {"qorvtem1d", "ann@geo.org", "one"}, {}},
      {"Ann", "ann@geo.org", "one", false, {}, {}},
      {"Ann", "ann@geo", "one", true, {}, {"No email!"}},
  };
  for (const Case& c : cases) {
    server.Queries.clear();
    server.Paths.clear();
    prompt_.Messages.clear();
    // Set anew in each pass, because it refers to the current row.
    Tmsjfrm::ModalRun = [&c](Tmsjfrm& d) {
      d.Edit1->setText(QString::fromStdString(c.name));
      d.Edit3->setText(QString::fromStdString(c.email));
      d.Memo1->setPlainText(QString::fromStdString(c.memo));
      return c.send ? QDialog::Accepted : QDialog::Rejected;
    };
    std::optional<int> sent;
    web.SendMessageToUs([&](int n) { sent = n; });
    // The callback gives the number of texts sent, which is 0 both after a cancelled dialog and
    // after a refused e-mail address.
    EXPECT_EQ(Wait(sent), static_cast<int>(c.texts.size())) << c.memo;
    std::vector<std::string> texts;
    for (size_t i = 0; i < server.Paths.size(); ++i) {
      // The token does belong in the request path; the checks at the end look for it everywhere
      // else.
      EXPECT_EQ(server.Paths[i].toStdString(), "/bot" + kToken + "/sendMessage");
      EXPECT_EQ(server.Queries[i].queryItemValue("chat_id"), "-100200300");
      texts.push_back(server.Queries[i].queryItemValue("text", QUrl::FullyDecoded).toStdString());
    }
    EXPECT_EQ(texts, c.texts);
    EXPECT_EQ(prompt_.Messages, c.messages);
    // The fields are kept whichever way the dialog closed.
    IniFile ini(SettingsFile());
    ini.Load();
    EXPECT_EQ(ini.ReadString("messaging", "ed3", ""), c.email);
  }
  // A silent service: the token stays out of the messages and the log.
  LoopbackServer silent([](const QString&, const QUrlQuery&) -> std::pair<int, QByteArray> { return {0, ""}; });
  Set("messaging", "botaddress", silent.Address());
  web.Client().TimeoutMs = 200;
  Tmsjfrm::ModalRun = [](Tmsjfrm& d) {
    d.Edit3->setText("ann@geo.org");
    d.Memo1->setPlainText("x");
    return int(QDialog::Accepted);
  };
  std::optional<int> sent;
  web.SendMessageToUs([&](int n) { sent = n; });
  EXPECT_EQ(Wait(sent), 0);
  for (const std::string& m : prompt_.Messages) EXPECT_EQ(m.find(kToken), std::string::npos);
  // gLog has been collecting since SetUp, so this covers the successful sends as well as the one
  // that timed out.
  EXPECT_FALSE(gLog.contains(QString::fromStdString(kToken)));
}

// The rows show how checkupd works: on the 9th a stored 0 becomes 5 without a request, and on the
// 2nd a stored 5 leads to one HEAD request and becomes 0. A 0 on the 2nd and a 5 on the 9th stay
// as they are. The news depends on its own switch.
TEST_F(WebFeaturesTest, StartUpNewsAndMonthlyCheck) {
  LoopbackServer server([](const QString&, const QString& path, const QUrlQuery&) {
    if (path.endsWith(".zip")) return LoopbackServer::Answer{200, "", "Last-Modified: Sun, 05 Nov 2023 12:00:00 GMT\r\n"};
    return LoopbackServer::Answer{200, "number>>1<< text>>hello<<\n", {}};
  });
  Set("common", "server", server.Address());
  struct Case {
    QDate today;
    bool showNews;
    int checkBefore;
    std::vector<QString> methods;
    int checkAfter;
  } cases[] = {
      {QDate(2026, 3, 2), true, 5, {"GET", "HEAD"}, 0},
      {QDate(2026, 3, 2), false, 0, {}, 0},
      {QDate(2026, 3, 9), false, 0, {}, 5},
      {QDate(2026, 3, 9), true, 5, {"GET"}, 5},
  };
  for (const Case& c : cases) {
    server.Methods.clear();
    // Day 0 and number 0 make the news due and its message new in every pass, so the show setting
    // alone decides about the GET.
    Set("news", "date1", "0");
    Set("news", "number", "0");
    Set("news", "show", c.showNews ? "1" : "0");
    Set("common", "checkupd", std::to_string(c.checkBefore));
    WebFeatures web(&window_);
    web.StartUp(c.today);
    // Lets the requests get started first; before that Pending() may already be 0 and the wait
    // below would end too early.
    QTest::qWait(50);
    (void)QTest::qWaitFor([&] { return web.Client().Pending() == 0; }, 3000);
    std::vector<QString> methods = server.Methods;
    // The news and the update check do not wait for each other, so their requests may arrive in
    // either order. Sorted, GET comes before HEAD, as in the table.
    std::sort(methods.begin(), methods.end());
    EXPECT_EQ(methods, c.methods) << c.today.toString().toStdString();
    EXPECT_EQ(ReadInt("common", "checkupd"), c.checkAfter);
  }
}

TEST_F(WebFeaturesTest, MainWindowHelpMenuAndAltKey) {
  LoopbackServer server([](const QString&, const QUrlQuery&) -> std::pair<int, QByteArray> { return {404, ""}; });
  TMainForm& w = StartWindow();
  // No server set: nothing is asked at start.
  QApplication::processEvents();
  EXPECT_EQ(w.Web()->Client().Pending(), 0);
  EXPECT_TRUE(server.Paths.empty());
  Set("common", "server2", "https://mirror.example.org/");

  // The window is already running when the second server is written. The menu takes its entries
  // from the settings as it opens, so the signal is sent by hand here.
  emit w.Menu("Help1")->aboutToShow();
  EXPECT_FALSE(w.Action("qorvsite1")->isEnabled());
  EXPECT_TRUE(w.Action("qorvsite2")->isEnabled());
  // The entry shows the bare host name, without scheme or slash, while choosing it stores the full
  // address.
  EXPECT_EQ(w.Action("qorvsite2")->text(), "mirror.example.org");
  w.Action("qorvsite2")->trigger();
  EXPECT_EQ(ServerAddress, "https://mirror.example.org/");

  const bool before = w.Action("Shownews1")->isChecked();
  w.Action("Shownews1")->trigger();
  // Opening the menu again sets the check mark from the stored setting, so the next two checks
  // show that the click was saved and not just drawn.
  emit w.Menu("Help1")->aboutToShow();
  EXPECT_NE(w.Action("Shownews1")->isChecked(), before);
  EXPECT_EQ(LoadNewsSetting(), !before);

  // A hint of 0 tells Qt not to move the focus to the menu bar when Alt is pressed; the key press
  // below checks the effect itself.
  EXPECT_EQ(w.menuBar()->style()->styleHint(QStyle::SH_MenuBar_AltKeyNavigation, nullptr, w.menuBar()), 0);
  w.show();
  QTest::keyClick(&w, Qt::Key_Alt);
  EXPECT_FALSE(w.menuBar()->hasFocus());
  EXPECT_EQ(w.menuBar()->activeAction(), nullptr);
}

}  // namespace

namespace {

// Shows the dialog without a modal loop, so the test can click the real Send button and look at
// the dialog after each click.
TEST_F(WebFeaturesTest, SendWithoutAnEmailKeepsTheDialogAndTheText) {
  Tmsjfrm d;
  d.show();
  d.Edit3->setText("ann@geo");
  d.Memo1->setPlainText("the model of line 2");
  auto* send = d.findChild<QPushButton*>("Button1");
  ASSERT_NE(send, nullptr);
  send->click();
  EXPECT_TRUE(d.isVisible());
  // Rejected is also the result a dialog starts with, so this means that the click has not
  // accepted it; isVisible() shows that it has not closed.
  EXPECT_EQ(d.result(), QDialog::Rejected);
  EXPECT_EQ(d.Memo1->toPlainText(), "the model of line 2");
  EXPECT_EQ(prompt_.Messages, std::vector<std::string>{"No email!"});
  d.Edit3->setText("ann@geo.org");
  // The same dialog is sent again with just the address corrected, and this time it closes as
  // accepted.
  send->click();
  EXPECT_FALSE(d.isVisible());
  EXPECT_EQ(d.result(), QDialog::Accepted);
}

}  // namespace
