// The frame of the chosen row, drawn as the main window plots a frame: sample levels 0..255.
#pragma once

#include <cstdint>
#include <vector>

#include <QString>
#include <QWidget>

class FramePlot final : public QWidget {
 public:
  explicit FramePlot(QWidget* parent = nullptr);
  void SetFrame(std::vector<std::uint8_t> frame, QString caption);
  const std::vector<std::uint8_t>& Frame() const { return frame_; }
  QSize sizeHint() const override { return {320, 160}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<std::uint8_t> frame_;
  QString caption_;
};
