#pragma once
// The "About" box: the product's name, version and platform and the maker's two web addresses as
// links. A new box is made for each showing and frees itself when it closes.
#include <QDialog>

#include "frontend/UHelpLinks.h"

class QPushButton;

namespace ULinkLabel {
class TLinkLabel;
}

namespace UAboutForm {

class TAboutForm : public QDialog {
  Q_OBJECT

 public:
  TAboutForm(QWidget* AOwner, const UHelpLinks::TMakerLinks& ALinks);

  // Help > About: a new box, shown modally and freed when it closes.
  static void Execute(QWidget* AOwner, const UHelpLinks::TMakerLinks& ALinks);

  ULinkLabel::TLinkLabel* Label8() const { return FLabel8; }
  ULinkLabel::TLinkLabel* Label10() const { return FLabel10; }

 protected:
  void showEvent(QShowEvent* AEvent) override;

 private:
  ULinkLabel::TLinkLabel* FLabel8;
  ULinkLabel::TLinkLabel* FLabel10;
  QPushButton* FBtnOK;
};

}  // namespace UAboutForm
