#pragma once
// The main window started against a fresh database, with scripted questions and a fake desktop
// opener; and a way to answer a modal window that a command opens.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "frontend/FakeShellOpener.h"
#include "PrivateRuntime.h"
#include "support/FreshDatabase.h"
#include "support/ScriptedDialogs.h"
#include "support/TempFolder.h"
#include "ui/UfrmMain.h"

namespace uitest {

class WindowFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    fresh.emplace();
    window = std::make_unique<UfrmMain::TfrmMain>(std::vector<std::string>{});
  }
  void TearDown() override {
    window.reset();
    fresh.reset();
  }

  PrivateRuntime runtime;
  std::optional<testsupport::FreshDatabase> fresh;
  testsupport::ScriptedDialogs dialogs;
  FakeShellOpener opener;
  std::unique_ptr<UfrmMain::TfrmMain> window;
};

// Once a modal window is up (within five seconds), hands it to AAnswer, which must close it.
inline void AnswerModal(std::function<void(QWidget*)> AAnswer,
                        QDeadlineTimer ADeadline = QDeadlineTimer(5000)) {
  QTimer::singleShot(10, qApp, [AAnswer = std::move(AAnswer), ADeadline]() mutable {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      AAnswer(modal);
    } else if (!ADeadline.hasExpired()) {
      AnswerModal(std::move(AAnswer), ADeadline);
    } else {
      ADD_FAILURE() << "no modal window came up";
    }
  });
}

}  // namespace uitest
