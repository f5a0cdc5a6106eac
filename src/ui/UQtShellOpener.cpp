/*
 * Passes addresses and paths to the desktop through Qt and returns whether the request was
 * accepted; without a screen it refuses both.
 */
#include "ui/UQtShellOpener.h"

#include <QDesktopServices>
#include <QFile>
#include <QGuiApplication>
#include <QUrl>

#include "ui/UQtDialogs.h"

namespace UQtShellOpener {

TQtShellOpener::TQtShellOpener() : FHeadless(UQtDialogs::NoScreen()) {
  UShellExec::SetShellOpener(this);
}

TQtShellOpener::~TQtShellOpener() {
  UShellExec::SetShellOpener(nullptr);
}

bool TQtShellOpener::OpenURL(const std::string& AURL) {
  // Strict parsing makes a malformed address invalid instead of repairing it into a different one.
  const QUrl url = QUrl::fromEncoded(QByteArray::fromStdString(AURL), QUrl::StrictMode);
  // UShellExec checked the address; the parsed form is checked again before it leaves the program.
  const QString scheme = url.scheme().toLower();
  if (FHeadless || !url.isValid() ||
      (scheme != QLatin1String("http") && scheme != QLatin1String("https") &&
       scheme != QLatin1String("mailto"))) {
    return false;
  }
  return QDesktopServices::openUrl(url);
}

bool TQtShellOpener::OpenPath(const std::filesystem::path& APath) {
  if (FHeadless) return false;
  // Built from a local path, the URL keeps a "#" as part of the file name instead of starting a
  // fragment there.
  return QDesktopServices::openUrl(
      QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(APath.string()))));
}

}  // namespace UQtShellOpener
