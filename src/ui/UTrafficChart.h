#pragma once
// The traffic chart: one green area over a black ground, without axes, legend or title.
#include <QWidget>
#include <cstdint>
#include <vector>

namespace UfrmMain {

class TTrafficChart : public QWidget {
  Q_OBJECT

 public:
  explicit TTrafficChart(QWidget* AParent = nullptr);

  // The bytes received per second, oldest first.
  void SetPoints(std::vector<int64_t> APoints);
  const std::vector<int64_t>& Points() const { return FPoints; }

 protected:
  void paintEvent(QPaintEvent* AEvent) override;

 private:
  std::vector<int64_t> FPoints;
};

}  // namespace UfrmMain
