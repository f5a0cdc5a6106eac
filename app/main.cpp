// The program: the Qt application object, the one-instance lock, the bridge that lets the event
// loop serve the engine's hand-overs, the dialogs, shell opener and progress window the core asks
// through, and the main window. Objects are freed in reverse: the window (and with it the engine)
// first, then the progress window, the opener, the dialogs and the bridge.
#include <QApplication>
#include <QLocale>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "frontend/URunReport.h"
#include "frontend/USingleInstance.h"
#include "platform/FormatSettings.h"
#include "platform/Thread.h"
#include "platform/UserDialogs.h"
#include "ui/UFrmSplash.h"
#include "ui/UHandOverBridge.h"
#include "ui/UQtDialogs.h"
#include "ui/UQtShellOpener.h"
#include "ui/UText.h"
#include "ui/UfrmMain.h"

namespace {

int gSignalPipe[2] = {-1, -1};
volatile std::sig_atomic_t gStopSignal = 0;  // the first SIGINT or SIGTERM
volatile std::sig_atomic_t gWindowUp = 0;    // the start-up is over: the event loop handles it

void OnStopSignal(int ASignal) {
  // A start-up has not saved or written anything yet, and may take long (a huge search-engine
  // list): it ends at once, as a start that fails does.
  // A second signal while the close runs ends the program at once too.
  if (gWindowUp == 0 || gStopSignal != 0) ::_exit(128 + ASignal);
  gStopSignal = ASignal;
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = ::write(gSignalPipe[1], &byte, 1);
}

void HandleStopSignals() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  ::sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
}

// Once the window is up, SIGINT and SIGTERM run Stop and the close without a question, then end
// the event loop with 128 + the signal; the release still runs. The handler only writes to a pipe.
void CloseOnStopSignals(UfrmMain::TfrmMain& AWindow) {
  if (::pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  auto* notifier = new QSocketNotifier(gSignalPipe[0], QSocketNotifier::Read, &AWindow);
  QObject::connect(notifier, &QSocketNotifier::activated, &AWindow, [&AWindow, notifier] {
    char byte = 0;
    while (::read(gSignalPipe[0], &byte, 1) > 0) {
    }
    notifier->setEnabled(false);
    const int code = 128 + gStopSignal;
    AWindow.Logic().CloseOnSignal(code);
    QCoreApplication::exit(code);
  });
  // The database client may have put its own handlers in place meanwhile.
  HandleStopSignals();
  gWindowUp = 1;
}

bool AskedForHelp(int argc, char* argv[]) {
  return argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0);
}

}  // namespace

int main(int argc, char* argv[]) {
  if (AskedForHelp(argc, argv)) {
    std::fputs(UfrmMain::UsageText().c_str(), stdout);
    return UfrmMain::ecRunEnded;
  }
  HandleStopSignals();
  platform::BoundHeapArenas();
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
    return UfrmMain::ecNotStarted;
  }
  if (!instance->Acquired()) {
    platform::MessageDlg("Quarnel is already running.", platform::TMsgDlgType::mtInformation,
                         platform::mbOK);
    return UfrmMain::ecNotStarted;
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
    return UfrmMain::ecNotStarted;
  }
  window->ShowAsStored();
  CloseOnStopSignals(*window);
  const int code = QApplication::exec();
  window.reset();
  return code;
}
