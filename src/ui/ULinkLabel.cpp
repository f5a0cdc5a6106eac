/*
 * Styles a QLabel as a link and turns a left-button release over it, or a Space, Return or Enter
 * key press it receives, into the Clicked signal.
 */
#include "ui/ULinkLabel.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace ULinkLabel {

TLinkLabel::TLinkLabel(const QString& AText, QWidget* AParent) : QLabel(AText, AParent) {
  QFont underlined = font();
  underlined.setUnderline(true);
  setFont(underlined);
  QPalette blue = palette();
  blue.setColor(QPalette::WindowText, Qt::blue);
  setPalette(blue);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setTextInteractionFlags(Qt::NoTextInteraction);
}

void TLinkLabel::mouseReleaseEvent(QMouseEvent* AEvent) {
  // Letting go outside the label emits nothing, so a press can still be taken back.
  if (AEvent->button() == Qt::LeftButton && rect().contains(AEvent->position().toPoint())) {
    emit Clicked();
  }
  QLabel::mouseReleaseEvent(AEvent);
}

void TLinkLabel::keyPressEvent(QKeyEvent* AEvent) {
  if (AEvent->key() == Qt::Key_Space || AEvent->key() == Qt::Key_Return ||
      AEvent->key() == Qt::Key_Enter) {
    emit Clicked();
    // The key stops here; passed on, Enter could also press the default button of the dialog
    // around it.
    return;
  }
  QLabel::keyPressEvent(AEvent);
}

}  // namespace ULinkLabel
