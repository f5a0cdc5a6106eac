/*
 * Builds a small modal dialog from a column of labels, a grid with two clickable addresses and an
 * OK button. The constructor creates all the widgets as children of the dialog, so they are freed
 * with it. Execute allocates the dialog and runs it, and showEvent places it once its size is
 * known.
 */
#include "ui/UAboutForm.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "ui/ULinkLabel.h"
#include "ui/UText.h"

namespace UAboutForm {

using ULinkLabel::TLinkLabel;

namespace {

// A link whose text is its address: a click opens the text.
TLinkLabel* AddressLink(const std::string& AAddress, const char* AName, QWidget* AParent) {
  auto* link = new TLinkLabel(UText::ToQString(AAddress), AParent);
  link->setObjectName(QLatin1String(AName));
  // The text is read at the click, not when the link is made, so a later change of the text is
  // followed. The link is also the connection's context, which ends the connection when the link
  // is destroyed.
  QObject::connect(link, &TLinkLabel::Clicked, link,
                   [link] { UHelpLinks::OpenLink(UText::ToCp1252(link->text())); });
  return link;
}

}  // namespace

TAboutForm::TAboutForm(QWidget* AOwner, const UHelpLinks::TMakerLinks& ALinks) : QDialog(AOwner) {
  setObjectName(QStringLiteral("AboutForm"));
  setWindowTitle(QStringLiteral("About"));
  // A fixed border with only the close box, above the other windows.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint |
                 Qt::MSWindowsFixedSizeDialogHint);
  // Because of this attribute the box must be created with new; one on the stack would be freed
  // twice.
  setAttribute(Qt::WA_DeleteOnClose);

  auto* column = new QVBoxLayout(this);
  // The dialog is held at the layout's size hint, so it follows the fonts and text lengths and the
  // user cannot resize it.
  column->setSizeConstraint(QLayout::SetFixedSize);
  column->setContentsMargins(24, 16, 24, 12);
  auto* name = new QLabel(QStringLiteral("Quarnel"), this);
  name->setObjectName(QStringLiteral("lblProduct"));
  // The size is relative to the label's own font: 10 points become 22.
  QFont large = name->font();
  large.setPointSizeF(large.pointSizeF() * 2.2);
  large.setBold(true);
  name->setFont(large);
  name->setAlignment(Qt::AlignCenter);
  column->addWidget(name);
  auto* version = new QLabel(QStringLiteral("Version: 7.1"), this);
  version->setAlignment(Qt::AlignCenter);
  column->addWidget(version);
  auto* platformLine = new QLabel(QStringLiteral("for Linux"), this);
  platformLine->setObjectName(QStringLiteral("lblPlatform"));
  platformLine->setAlignment(Qt::AlignCenter);
  column->addWidget(platformLine);
  column->addSpacing(12);

  auto* sites = new QGridLayout;
  sites->setHorizontalSpacing(8);
  FLabel8 = AddressLink(ALinks.ProductWebSite, "Label8", this);
  FLabel10 = AddressLink(ALinks.MakerWebSite, "Label10", this);
  sites->addWidget(new QLabel(QStringLiteral("WebSite:"), this), 0, 0, Qt::AlignRight);
  sites->addWidget(FLabel8, 0, 1);
  // The second address has no caption and sits in column 1, straight below the first.
  sites->addWidget(FLabel10, 1, 1);
  column->addLayout(sites);
  column->addSpacing(12);

  FBtnOK = new QPushButton(QStringLiteral("OK"), this);
  FBtnOK->setObjectName(QStringLiteral("btnOK"));
  FBtnOK->setDefault(true);
  connect(FBtnOK, &QPushButton::clicked, this, &QDialog::accept);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(FBtnOK);
  buttons->addStretch();
  column->addLayout(buttons);
  // The focus starts on OK, so the keyboard can close the box at once.
  FBtnOK->setFocus();
}

void TAboutForm::Execute(QWidget* AOwner, const UHelpLinks::TMakerLinks& ALinks) {
  auto* form = new TAboutForm(AOwner, ALinks);
  // With WA_DeleteOnClose set, exec deletes the dialog before it returns, so form must not be used
  // after this call.
  form->exec();
}

void TAboutForm::showEvent(QShowEvent* AEvent) {
  QDialog::showEvent(AEvent);
  // Centred on the screen, not on the owner.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    // The layout has sized the box by now, which it had not in the constructor. Example: an
    // available area of 1920 by 1040 at the origin has its centre at 959,519; a 300 by 200 box has
    // its own at 149,99, so it moves to 810,420.
    move(screen->availableGeometry().center() - rect().center());
  }
}

}  // namespace UAboutForm
