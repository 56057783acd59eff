// PaneButtonBar: the bar under a splitter pane's control with its one action button.
//
// Five flags (Apply, Revert, TrainNow, ClassifyNow, CheckAll); three of them own a button:
// TrainNow "Create Baseline" (id 1001), ClassifyNow "Analyze" (1002), CheckAll "Check All"
// (1003). The button of the first set flag in that order is the one shown; with none of the
// three set the bar is hidden. Apply and Revert are kept but show nothing. GUI thread only.
#pragma once

#include <QWidget>
#include <array>

class QPushButton;

namespace orvane {

enum class PaneFlag { Apply, Revert, TrainNow, ClassifyNow, CheckAll };

inline constexpr int kCreateBaselineButton = 1001;
inline constexpr int kAnalyzeButton = 1002;
inline constexpr int kCheckAllButton = 1003;

class PaneButtonBar final : public QWidget {
  Q_OBJECT

 public:
  explicit PaneButtonBar(QWidget* parent = nullptr);

  std::int32_t flag(PaneFlag which) const noexcept { return flags_[static_cast<std::size_t>(which)]; }
  // Sets a flag and shows the button it selects; true when the bar's visibility changed.
  bool setFlag(PaneFlag which, std::int32_t value);
  bool anyFlagSet() const noexcept;
  // The id of the button shown, 0 when none.
  int shownButton() const noexcept;
  QPushButton* button(int id) const;

 signals:
  void buttonPressed(int id);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void placeButton();

  std::array<std::int32_t, 5> flags_{};
  std::array<QPushButton*, 3> buttons_{};
};

}  // namespace orvane
