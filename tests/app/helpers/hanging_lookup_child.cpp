// A program run by the web features' tests in a process of its own: it asks
// a server whose host name lookup hangs (the system resolver as a name server
// that never answers makes it), stops at its time limit and quits. Prints the
// request's error; its exit code is Run's.

#include <dlfcn.h>
#include <netdb.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QUrl>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/guarded_application.h"
#include "app/web_features.h"
#include "uikit/bounded_reply.h"

// Defined in the program, it stands in for the C library's for the whole
// process, Qt's resolver threads included: names under "hang.invalid" take
// half a minute to fail.
extern "C" int getaddrinfo(const char* node, const char* service, const struct addrinfo* hints,
                           struct addrinfo** res) {
  using Real = int (*)(const char*, const char*, const struct addrinfo*, struct addrinfo**);
  static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "getaddrinfo"));
  const std::string name = node ? node : "";
  if (name.size() >= 12 && name.compare(name.size() - 12, 12, "hang.invalid") == 0) {
    ::sleep(30);
    return EAI_AGAIN;
  }
  return real(node, service, hints, res);
}

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  GuardedApplication app(argc, argv);
  WebClient client;
  client.TimeoutMs = 300;
  client.Get(QUrl("https://news.hang.invalid/qfiles/raznoe/news.txt"), true, [](const WebReply& r) {
    std::printf("%s\n", r.Error.c_str());
    QCoreApplication::exit(ExitWillSkipPendingLookups() ? 0 : 3);
  });
  return app.Run();
}
