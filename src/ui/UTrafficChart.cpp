/*
 * Paints the points as a filled curve stretched over the widget's width, the largest point setting
 * the vertical scale.
 */
#include "ui/UTrafficChart.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace UfrmMain {

TTrafficChart::TTrafficChart(QWidget* AParent) : QWidget(AParent) {
  setAutoFillBackground(false);
}

void TTrafficChart::SetPoints(std::vector<int64_t> APoints) {
  FPoints = std::move(APoints);
  update();
}

void TTrafficChart::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  if (FPoints.size() < 2) return;
  // At least 1, so that all-zero points do not divide by zero.
  const int64_t top = std::max<int64_t>(1, *std::max_element(FPoints.begin(), FPoints.end()));
  const double dx = double(width() - 1) / double(FPoints.size() - 1);
  QPainterPath area;
  area.moveTo(0, height());
  for (size_t i = 0; i < FPoints.size(); ++i) {
    // At height 102 and top 500, a point of 250 lies at 101 - 250 * 100 / 500 = 51.
    area.lineTo(dx * double(i), height() - 1 - double(FPoints[i]) * (height() - 2) / double(top));
  }
  area.lineTo(width() - 1, height());
  area.closeSubpath();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillPath(area, QColor(0, 160, 0));
  painter.setPen(QColor(0, 255, 0));
  painter.drawPath(area);
}

}  // namespace UfrmMain
