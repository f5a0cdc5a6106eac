// The program: the Qt application object, the one-instance lock, the bridge that lets the event
// loop serve the engine's hand-overs, the dialogs and progress window the core asks through, and
// the main window. Objects are freed in reverse: the window (and with it the engine) first, then
// the progress window, the dialogs and the bridge.
#include <QApplication>
#include <QLocale>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "platform/FormatSettings.h"
#include "platform/UserDialogs.h"
#include "ui/UFrmSplash.h"
#include "ui/UHandOverBridge.h"
#include "ui/UQtDialogs.h"
#include "ui/USingleInstance.h"
#include "ui/UText.h"
#include "ui/UfrmMain.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("quarnel"));
  platform::SetCurrentFormats(UText::FormatsFromLocale(QLocale::system()));

  UHandOverBridge::THandOverBridge bridge;
  UQtDialogs::TQtUserDialogs dialogs;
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
  const int code = QApplication::exec();
  window.reset();
  return code;
}
