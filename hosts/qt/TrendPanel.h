// The history window's trend: its fields (the sensors, the figure), the trend itself, and
// "Save picture..." and "Export CSV..." for what it shows.
#pragma once

#include <functional>
#include <string>

#include <QWidget>

#include "hosts/qt/trend/TrendSeries.h"

class QComboBox;
class QLineEdit;
class TrendView;

class TrendPanel final : public QWidget {
 public:
  explicit TrendPanel(QWidget* parent = nullptr);

  // The sensors typed for the trend, each once, in the order typed.
  std::string Sensors() const;
  Figure ChosenFigure() const;
  TrendView* Trend() const { return trend_; }
  // Called when the sensors have been edited or another figure is chosen.
  void SetOnChanged(std::function<void()> changed) { changed_ = std::move(changed); }

  // What "Save picture..." and "Export CSV..." write once a file is named; false (and the
  // reason) when it cannot be written.
  bool SavePicture(const std::string& path, std::string* reason);
  bool ExportCsv(const std::string& path, std::string* reason);

 private:
  // What writes a file once it is named: SavePicture or ExportCsv.
  using WriteTo = bool (TrendPanel::*)(const std::string& path, std::string* reason);
  // Asks for a file to write with a save dialog of `title` and `filter`, writes it with
  // `write`, and says in a box when it cannot be written.
  void AskAndWrite(const QString& title, const QString& filter, WriteTo write);

  QLineEdit* sensors_;
  QComboBox* figure_;
  TrendView* trend_;
  std::function<void()> changed_;
};
