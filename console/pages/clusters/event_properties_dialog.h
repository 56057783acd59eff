// CEventPropsDlg: the modal "Event Properties" dialog. It shows one event at a time: its
// membership beside a severity image, its verdict, the results of every agent that rated it,
// and the list of its column values (in the analyzed-event layout beside the values of the
// basis event it is compared with and each column's share in the difference). The arrows step
// to the previous or next event of the list the dialog was opened from. Everything it shows
// comes through the feeder (event_properties_feeder.h), which must outlive the dialog.
// GUI thread only.
#pragma once

#include <QDialog>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "analysis/runs/event_properties_feeder.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace orvane {

// A share in parts of 10000 as a percentage with two decimals ("12.34%"), without the user's
// locale; a negative share counts as 0.
std::wstring shareText(std::int32_t parts);
// A membership as the dialog shows it: "%9.7f" without the user's locale, "n/a" below 0.
std::wstring membershipText(float membership);

class CEventPropsDlg final : public QDialog {
 public:
  // basisEventLayout: two columns (name and value) instead of four.
  CEventPropsDlg(CEventPropsDlg_callback& callback, bool basisEventLayout, QWidget* parent = nullptr);
  ~CEventPropsDlg() override;

  QLabel* membershipLabel() const { return membership_; }
  QLabel* verdictLabel() const { return verdict_; }
  QPushButton* previousButton() const { return previous_; }
  QPushButton* nextButton() const { return next_; }
  QTreeWidget* valueList() const { return values_; }
  QLineEdit* rowText() const { return rowText_; }
  QComboBox* entryChoice() const { return entryChoice_; }
  // The severity level whose image is shown; -1 before any.
  int shownLevel() const noexcept { return shownLevel_; }

 private:
  void refresh();
  void showLevel(int level);
  void showVerdict(const ResultEntry& entry);
  void showValueList(bool agentResult);
  // The analyzed layout's two value columns take the width of their widest value (a date and its
  // time), between their first width and a bound; the line below the list shows a longer value.
  void fitValueColumns();
  void addSeparator();
  void step(bool forward);
  void entryChosen(int index);
  void rowClicked(QTreeWidgetItem* item);

  CEventPropsDlg_callback& callback_;
  bool basisEventLayout_;
  QLabel* image_ = nullptr;
  QLabel* membership_ = nullptr;
  QLabel* verdict_ = nullptr;
  QPushButton* previous_ = nullptr;
  QPushButton* next_ = nullptr;
  QTreeWidget* values_ = nullptr;
  QLineEdit* rowText_ = nullptr;
  QComboBox* entryChoice_ = nullptr;
  int shownLevel_ = -1;

  CompiledEvent event_;
  std::vector<ResultEntry> entries_;
  std::vector<Variant> columnValues_;
  std::vector<Variant> rawValues_;
  TopmostResult explanation_;
  std::unique_ptr<EventAccessor> explained_;
};

}  // namespace orvane
