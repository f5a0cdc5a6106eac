/*
 * Builds a dialog of two pages whose links pass each click on to UHelpLinks or to the callback
 * given to the constructor. The clicks come after the constructor has returned, so the addresses
 * and the callback are kept as members and read through this at the time of the click. Every show
 * event selects the page from the tag before the base class handles it, so SetTag must be called
 * before the dialog is shown.
 */
#include "ui/UQuickLinkForm.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "ui/ULinkLabel.h"
#include "ui/UText.h"

namespace UQuickLinkForm {

using ULinkLabel::TLinkLabel;

namespace {

TLinkLabel* Link(const QString& AText, const char* AName, QWidget* AParent) {
  auto* link = new TLinkLabel(AText, AParent);
  link->setObjectName(QLatin1String(AName));
  return link;
}

// The page is a child of APages and is deleted with it. Tabs are appended, so the order of the
// calls is the order on screen.
QWidget* Page(QTabWidget* APages, const char* AName, const QString& ACaption) {
  auto* page = new QWidget(APages);
  page->setObjectName(QLatin1String(AName));
  APages->addTab(page, ACaption);
  return page;
}

}  // namespace

TQuickLinkForm::TQuickLinkForm(QWidget* AOwner, const UHelpLinks::TMakerLinks& ALinks,
                               std::function<void()> AHelpFile)
    : QDialog(AOwner), FLinks(ALinks), FHelpFile(std::move(AHelpFile)) {
  setObjectName(QStringLiteral("QuickLinkForm"));
  setWindowTitle(QStringLiteral("Quick Links"));
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  auto* column = new QVBoxLayout(this);
  FPageControl = new QTabWidget(this);
  FPageControl->setObjectName(QStringLiteral("PageControl1"));
  column->addWidget(FPageControl);

  FTsHomePage = Page(FPageControl, "tsHomePage", QStringLiteral("Home Page"));
  auto* home = new QFormLayout(FTsHomePage);
  // The same member supplies the text shown here and the address opened by the click below, so the
  // two cannot differ.
  FLabel8 = Link(UText::ToQString(FLinks.ProductWebSite), "Label8", FTsHomePage);
  FLabel1 = Link(UText::ToQString(FLinks.MakerWebSite), "Label1", FTsHomePage);
  home->addRow(QStringLiteral("Quarnel web site:"), FLabel8);
  home->addRow(QStringLiteral("Maker's web site:"), FLabel1);

  FTsSupport = Page(FPageControl, "tsSupport", QStringLiteral("Support"));
  auto* support = new QVBoxLayout(FTsSupport);
  FLabel6 = Link(QStringLiteral("Help File / FAQ"), "Label6", FTsSupport);
  FLabel5 = Link(QStringLiteral("Support Email"), "Label5", FTsSupport);
  support->addWidget(FLabel6);
  support->addWidget(FLabel5);
  support->addStretch();

  // With this as the context object the connections end with the dialog, and no handler can run on
  // a destroyed one.
  connect(FLabel8, &TLinkLabel::Clicked, this,
          [this] { UHelpLinks::OpenLink(FLinks.ProductWebSite); });
  connect(FLabel1, &TLinkLabel::Clicked, this,
          [this] { UHelpLinks::OpenLink(FLinks.MakerWebSite); });
  connect(FLabel6, &TLinkLabel::Clicked, this, [this] {
    // An empty callback is allowed and makes the link do nothing; calling it unchecked would throw
    // std::bad_function_call.
    if (FHelpFile) FHelpFile();
  });
  connect(FLabel5, &TLinkLabel::Clicked, this, [this] { UHelpLinks::OpenSupportEmail(FLinks); });

  FButton1 = new QPushButton(QStringLiteral("Close"), this);
  FButton1->setObjectName(QStringLiteral("Button1"));
  FButton1->setDefault(true);
  // Closing only hides the dialog, as it is not set to delete itself on close, so it can be shown
  // again with its pages intact.
  connect(FButton1, &QPushButton::clicked, this, &QDialog::close);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(FButton1);
  column->addLayout(buttons);
  setMinimumWidth(360);
}

void TQuickLinkForm::showEvent(QShowEvent* AEvent) {
  FormShow();
  QDialog::showEvent(AEvent);
}

void TQuickLinkForm::FormShow() {
  // The page is chosen by its widget, not by an index, so this holds even if the tabs change their
  // order.
  FPageControl->setCurrentWidget(FTag == 2 ? FTsSupport : FTsHomePage);
}

}  // namespace UQuickLinkForm
