/*
 * Opens the Quick Links form and the neighbouring menu items of the main window and checks which
 * addresses they hand to the opener. ShowThrough carries the form's tests: it registers a callback
 * for the modal form, triggers the menu item, lets the caller use the open form, and closes it
 * with its button. The fixture's opener records every request in order, with files marked by a
 * leading path:.
 */
#include "ModalScript.h"
#include "ui/UQuickLinkForm.h"

#include <QAction>
#include <QPushButton>
#include <QTabWidget>

#include "WindowFixture.h"
#include "frontend/UMainLogic.h"
#include "platform/Folders.h"
#include "store/UAppSettings.h"
#include "ui/ULinkLabel.h"

namespace {

using UQuickLinkForm::TQuickLinkForm;

class QuickLinkFormTest : public uitest::WindowFixture {
 protected:
  // Opens Quick Links through the menu item and returns the caption of the page shown first.
  QString ShowThrough(const char* AItem, const std::function<void(TQuickLinkForm*)>& AUse = {}) {
    QString page;
    uitest::AnswerModal([&](QWidget* AModal) {
      auto* form = qobject_cast<TQuickLinkForm*>(AModal);
      ASSERT_NE(form, nullptr);
      // Read before AUse runs, so the caption is that of the page the menu item chose, even if
      // AUse switches pages.
      page = form->PageControl()->tabText(form->PageControl()->currentIndex());
      if (AUse) AUse(form);
      form->findChild<QPushButton*>("Button1")->click();
    });
    // Blocks until the callback has closed the form, so page is filled when this returns and the
    // references the callback holds are still valid. If another window came up, page stays empty.
    window->findChild<QAction*>(AItem)->trigger();
    return page;
  }
};

TEST_F(QuickLinkFormTest, HomePageAndTechSupportOpenTheirPagesOfOneForm) {
  EXPECT_EQ(ShowThrough("mniTechSupport",
                        [](TQuickLinkForm* AForm) {
                          uitest::ModalScript::Shot(AForm, "quick-links-support");
                        }),
            "Support");
  // The window keeps one form for both menu items; a later opening switches its page and must not
  // create a second form.
  TQuickLinkForm* first = window->QuickLinkForm();
  EXPECT_EQ(ShowThrough("mniHomePage"), "Home Page");
  EXPECT_EQ(window->QuickLinkForm(), first);
  EXPECT_EQ(first->windowTitle(), "Quick Links");
  EXPECT_EQ(ShowThrough("mniTechSupport"), "Support");
}

TEST_F(QuickLinkFormTest, LinksOpenTheMakersAddressesAndTheHelpFile) {
  const UAppSettings::TAppSettings& settings = *window->Logic().AppSettings();
  ShowThrough("mniHomePage", [](TQuickLinkForm* AForm) {
    // The signals are emitted directly, so the test covers what a link does and not the mouse
    // handling of the label.
    emit AForm->Label8()->Clicked();
    emit AForm->Label1()->Clicked();
    emit AForm->Label5()->Clicked();
    // "Help File / FAQ" does what Help > Index does: it opens the help installed beside the
    // program.
    emit AForm->Label6()->Clicked();
    EXPECT_EQ(AForm->Label6()->text(), "Help File / FAQ");
    EXPECT_EQ(AForm->Label5()->text(), "Support Email");
    uitest::ModalScript::Shot(AForm, "quick-links");
  });
  window->findChild<QAction*>("mniIndex")->trigger();
  const std::string help =
      "path:" + (platform::ExecutableFolder() / "help" / "index.html").string();
  // The help path is expected twice: once from the form's link and once from the menu item
  // triggered after the form closed.
  EXPECT_EQ(opener.Opened,
            (std::vector<std::string>{settings.ProductWebSite, settings.MakerWebSite,
                                      "mailto:" + settings.SupportEmail, help, help}));
  EXPECT_TRUE(dialogs.Asked.empty());
}

TEST_F(QuickLinkFormTest, OtherToolsAndDataFoldersOpenThroughTheOpener) {
  const UAppSettings::TAppSettings& settings = *window->Logic().AppSettings();
  window->findChild<QAction*>("mniOtherTool1")->trigger();
  window->findChild<QAction*>("mniOtherTool2")->trigger();
  // Made before the trigger, so the action has an existing folder to open.
  std::filesystem::create_directories(fresh->Path() / "Data");
  window->findChild<QAction*>("actShowRootDataFolder")->trigger();
  EXPECT_EQ(opener.Opened, (std::vector<std::string>{settings.OtherTool1URL, settings.OtherTool2URL,
                                                     "path:" + (fresh->Path() / "Data").string()}));
}

}  // namespace
