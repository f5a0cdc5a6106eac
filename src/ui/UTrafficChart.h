#pragma once
// The traffic chart: one green area over a black ground, without axes, legend or title.
#include <QWidget>
#include <vector>

namespace UfrmMain {

class TTrafficChart : public QWidget {
  Q_OBJECT

 public:
  explicit TTrafficChart(QWidget* AParent = nullptr);

  // The bytes received per second, oldest first.
  void SetPoints(std::vector<int> APoints);
  const std::vector<int>& Points() const { return FPoints; }

 protected:
  void paintEvent(QPaintEvent* AEvent) override;

 private:
  std::vector<int> FPoints;
};

}  // namespace UfrmMain
