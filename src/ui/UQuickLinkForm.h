#pragma once
// The "Quick Links" dialog: the product's and the maker's web sites on the page "Home Page", the
// help file and the support address on the page "Support". Made once and shown again on each use;
// Tag chooses the page shown first (2: "Support", any other: "Home Page").
#include <QDialog>
#include <functional>

#include "frontend/UHelpLinks.h"

class QPushButton;
class QTabWidget;

namespace ULinkLabel {
class TLinkLabel;
}

namespace UQuickLinkForm {

class TQuickLinkForm : public QDialog {
  Q_OBJECT

 public:
  // AHelpFile runs the main window's Help > Index.
  TQuickLinkForm(QWidget* AOwner, const UHelpLinks::TMakerLinks& ALinks,
                 std::function<void()> AHelpFile);

  int Tag() const { return FTag; }
  void SetTag(int ATag) { FTag = ATag; }

  QTabWidget* PageControl() const { return FPageControl; }
  ULinkLabel::TLinkLabel* Label1() const { return FLabel1; }
  ULinkLabel::TLinkLabel* Label5() const { return FLabel5; }
  ULinkLabel::TLinkLabel* Label6() const { return FLabel6; }
  ULinkLabel::TLinkLabel* Label8() const { return FLabel8; }

 protected:
  void showEvent(QShowEvent* AEvent) override;

 private:
  // Selects the page by Tag.
  void FormShow();

  UHelpLinks::TMakerLinks FLinks;
  std::function<void()> FHelpFile;
  int FTag = 0;
  QTabWidget* FPageControl;
  QWidget* FTsHomePage;
  QWidget* FTsSupport;
  ULinkLabel::TLinkLabel* FLabel8;  // the product's web site
  ULinkLabel::TLinkLabel* FLabel1;  // the maker's web site
  ULinkLabel::TLinkLabel* FLabel6;  // "Help File / FAQ"
  ULinkLabel::TLinkLabel* FLabel5;  // "Support Email"
  QPushButton* FButton1;
};

}  // namespace UQuickLinkForm
