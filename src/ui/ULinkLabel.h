#pragma once
// A label that acts as a link: blue, underlined, with the hand cursor. A click, or Space or Enter
// while it has the focus, emits Clicked.
#include <QLabel>

namespace ULinkLabel {

class TLinkLabel : public QLabel {
  Q_OBJECT

 public:
  TLinkLabel(const QString& AText, QWidget* AParent);

 signals:
  void Clicked();

 protected:
  void mouseReleaseEvent(QMouseEvent* AEvent) override;
  void keyPressEvent(QKeyEvent* AEvent) override;
};

}  // namespace ULinkLabel
