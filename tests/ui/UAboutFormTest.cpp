/*
 * Drives the About box and the session information action through the main window's menu actions.
 * A modal box blocks the trigger that opens it, so the tests first register a callback with
 * AnswerModal, then trigger the action; the callback finds the box, checks it, clicks in it and
 * closes it, after which the trigger returns. What the box opened is recorded in the fixture's
 * opener and what was asked in its dialogs, and both are compared once the box is gone.
 */
#include "ModalScript.h"
#include "ui/UAboutForm.h"

#include <QAction>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>

#include "WindowFixture.h"
#include "frontend/UMainLogic.h"
#include "store/UAppSettings.h"
#include "ui/ULinkLabel.h"
#include "ui/UQtDialogs.h"

namespace {

using UAboutForm::TAboutForm;

// Sends a left click straight to the widget, without the window system. The button state differs
// between the two events: the left button counts as held during the press and no longer at the
// release, as Qt reports a real click. sendEvent delivers at once, so the widget's handlers have
// run when this returns.
void Click(QWidget* AWidget) {
  const QPointF inside(2, 2);
  QMouseEvent press(QEvent::MouseButtonPress, inside, AWidget->mapToGlobal(inside), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, inside, AWidget->mapToGlobal(inside),
                      Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(AWidget, &press);
  QApplication::sendEvent(AWidget, &release);
}

class AboutFormTest : public uitest::WindowFixture {};

TEST_F(AboutFormTest, EachShowingIsANewBoxFreedWhenItCloses) {
  // A QPointer turns null when its object is destroyed, so it can tell a freed box from one that
  // was merely hidden.
  std::vector<QPointer<TAboutForm>> shown;
  auto answer = [&](QWidget* AModal) {
    auto* form = qobject_cast<TAboutForm*>(AModal);
    ASSERT_NE(form, nullptr);
    shown.emplace_back(form);
    form->findChild<QPushButton*>("btnOK")->click();
  };
  QAction* about = window->findChild<QAction*>("mniAbout");
  uitest::AnswerModal(answer);
  about->trigger();
  uitest::AnswerModal(answer);
  about->trigger();
  // Deletions asked for with deleteLater wait in the event queue, and no event loop runs here, so
  // they are carried out by hand before the pointers are checked.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_TRUE(shown[0].isNull());
  EXPECT_TRUE(shown[1].isNull());
}

TEST_F(AboutFormTest, ShowsTheProductAndOpensTheMakersAddresses) {
  UAppSettings::TAppSettings& settings = *window->Logic().AppSettings();
  settings.ProductWebSite = "https://quarnel.example.org/";
  settings.MakerWebSite = "https://maker.example.org/";
  uitest::AnswerModal([&](QWidget* AModal) {
    auto* form = qobject_cast<TAboutForm*>(AModal);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), "About");
    EXPECT_TRUE(form->windowFlags() & Qt::WindowStaysOnTopHint);
    // The hint combines the minimize and maximize bits, so this fails if either button is present.
    EXPECT_FALSE(form->windowFlags() & Qt::WindowMinMaxButtonsHint);
    QStringList texts;
    for (const QLabel* label : form->findChildren<QLabel*>()) texts << label->text();
    for (const char* text : {"Quarnel", "Version: 7.1", "for Linux", "WebSite:"}) {
      EXPECT_TRUE(texts.contains(QLatin1String(text))) << text;
    }
    EXPECT_EQ(form->Label8()->text(), "https://quarnel.example.org/");
    EXPECT_EQ(form->Label10()->text(), "https://maker.example.org/");
    EXPECT_EQ(form->Label8()->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(form->Label8()->font().underline());
    EXPECT_TRUE(form->findChild<QPushButton*>("btnOK")->isDefault());
    uitest::ModalScript::Shot(form, "about");
    // The links have to be clicked while the box is open; the order of the two clicks is the order
    // expected in opener.Opened below.
    Click(form->Label8());
    Click(form->Label10());
    form->close();
  });
  window->findChild<QAction*>("mniAbout")->trigger();
  EXPECT_EQ(opener.Opened, (std::vector<std::string>{"https://quarnel.example.org/",
                                                     "https://maker.example.org/"}));
}

TEST_F(AboutFormTest, SessionInfoShowsTheChartsHint) {
  window->findChild<QAction*>("actSessionInfo")->trigger();
  EXPECT_EQ(dialogs.Asked, (std::vector<std::string>{"No active sessions"}));

  // The box the program's dialogs show for it.
  const std::unique_ptr<QMessageBox> box = UQtDialogs::MakeMessageBox(
      "Active session - Keywords: \r\nred shoes\r\nblue shoes\r\n",
      platform::TMsgDlgType::mtInformation, platform::mbOK, window.get());
  // The line breaks go in as CR LF and are expected in the box as LF alone.
  EXPECT_EQ(box->text(), "Active session - Keywords: \nred shoes\nblue shoes\n");
  EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
  box->show();
  uitest::ModalScript::Shot(box.get(), "session-info");
  box->close();
}

}  // namespace
