// The program: the Qt application object, the one-instance lock, the bridge that lets the event
// loop serve the engine's hand-overs, the dialogs, shell opener and progress window the core asks
// through, and the main window. Objects are freed in reverse: the window (and with it the engine)
// first, then the progress window, the opener, the dialogs and the bridge.
#include <QApplication>
#include <QLocale>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "platform/FormatSettings.h"
#include "platform/UserDialogs.h"
#include "ui/UFrmSplash.h"
#include "ui/UHandOverBridge.h"
#include "ui/UQtDialogs.h"
#include "ui/UQtShellOpener.h"
#include "frontend/USingleInstance.h"
#include "ui/UText.h"
#include "ui/UfrmMain.h"

namespace {

int gSignalPipe[2] = {-1, -1};

void OnStopSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = ::write(gSignalPipe[1], &byte, 1);
}

// SIGINT and SIGTERM end the event loop like the quit request of a finished run: the release
// still runs, so the engine stops and the settings are saved. The handler only writes to a pipe.
void QuitOnStopSignals(QObject* AContext) {
  if (::pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  auto* notifier = new QSocketNotifier(gSignalPipe[0], QSocketNotifier::Read, AContext);
  QObject::connect(notifier, &QSocketNotifier::activated, [] {
    char byte = 0;
    while (::read(gSignalPipe[0], &byte, 1) > 0) {
    }
    QCoreApplication::exit(0);
  });
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  ::sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("quarnel"));
  platform::SetCurrentFormats(UText::FormatsFromLocale(QLocale::system()));

  UHandOverBridge::THandOverBridge bridge;
  UQtDialogs::TQtUserDialogs dialogs;
  UQtShellOpener::TQtShellOpener opener;
  std::unique_ptr<USingleInstance::TSingleInstance> instance;
  try {
    instance = std::make_unique<USingleInstance::TSingleInstance>();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quarnel: %s\n", e.what());
    return 1;
  }
  if (!instance->Acquired()) {
    platform::MessageDlg("Quarnel is already running.", platform::TMsgDlgType::mtInformation,
                         platform::mbOK);
    return 1;
  }
  UFrmSplash::TFrmSplash splash;

  std::vector<std::string> args;
  const QStringList arguments = QCoreApplication::arguments();
  for (qsizetype i = 1; i < arguments.size(); ++i) args.push_back(UText::ToCp1252(arguments[i]));

  std::unique_ptr<UfrmMain::TfrmMain> window;
  try {
    window = std::make_unique<UfrmMain::TfrmMain>(args);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quarnel: %s\n", e.what());
    return 1;
  }
  window->ShowAsStored();
  QuitOnStopSignals(window.get());
  const int code = QApplication::exec();
  window.reset();
  return code;
}
