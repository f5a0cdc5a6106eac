#pragma once
// Answers the program's modal windows as they open, in the order a user would: each step waits
// until its condition holds (usually: the active modal window has a given name), then acts once.
// Actions must not block: a click that opens a further window is queued (ClickLater). When the
// script has not finished by its deadline, every open modal window is rejected so the test can
// end and report the step that never came.
#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QMetaObject>
#include <QPixmap>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

namespace uitest {

class ModalScript {
 public:
  using Ready = std::function<bool()>;
  using Action = std::function<void(QWidget*)>;

  ModalScript() : deadline_(30000) {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start();
  }

  // The next step acts on the modal window named AWindow once it is the active one and AReady
  // (when given) holds.
  ModalScript& When(const QString& AWindow, Action AAction, Ready AReady = {}) {
    steps_.push_back({AWindow, std::move(AReady), std::move(AAction), false});
    return *this;
  }

  bool Done() const { return next_ == steps_.size(); }
  // The window the script waits for, for a failure message.
  std::string Waiting() const {
    return Done() ? std::string() : steps_[next_].window.toStdString();
  }

  template <typename T>
  static T* Child(QWidget* AWindow, const char* AName) {
    T* child = AWindow->findChild<T*>(QLatin1String(AName));
    if (child == nullptr) qFatal("no child %s", AName);
    return child;
  }
  // With QUARNEL_UI_SHOTS set to a folder, the window is saved there as AName.png, to be looked at.
  static void Shot(QWidget* AWindow, const char* AName) {
    const QString folder = qEnvironmentVariable("QUARNEL_UI_SHOTS");
    if (!folder.isEmpty()) AWindow->grab().save(folder + QLatin1Char('/') + AName + ".png");
  }
  // A click that runs from the event loop, so a window it opens does not block the script.
  static void ClickLater(QWidget* AWindow, const char* AButton) {
    QAbstractButton* button = Child<QAbstractButton>(AWindow, AButton);
    QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
  }

 private:
  struct Step {
    QString window;
    Ready ready;
    Action action;
    bool done;
  };

  void Poll() {
    if (Done()) return;
    QWidget* modal = QApplication::activeModalWidget();
    if (deadline_.hasExpired()) {
      QWidget* last = nullptr;
      while (QWidget* open = QApplication::activeModalWidget()) {
        auto* dialog = qobject_cast<QDialog*>(open);
        if (dialog == nullptr || dialog == last) break;
        dialog->reject();  // hidden at once, so the next one is the active modal window
        last = dialog;
      }
      timer_.stop();
      return;
    }
    Step& step = steps_[next_];
    if (modal == nullptr || modal->objectName() != step.window) return;
    if (step.ready && !step.ready()) return;
    ++next_;
    step.action(modal);
  }

  QTimer timer_;
  QDeadlineTimer deadline_;
  std::vector<Step> steps_;
  size_t next_ = 0;
};

}  // namespace uitest
