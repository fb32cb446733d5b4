// A group box drawn as the classic dialog frame: an etched rectangle whose top line runs
// through the middle of the caption. Styles fill a group box's inside (Fusion lays a faint
// tint over it), and the frame lies over the painted surface: the plot inside "Wave display"
// must show its own colours, so nothing is drawn inside the frame.
#pragma once

#include <QGroupBox>

class GroupFrame final : public QGroupBox {
 public:
  using QGroupBox::QGroupBox;

 protected:
  void paintEvent(QPaintEvent* event) override;
};
