// "Filter Options" and "Group Options": create or change one node of the filter editor's tree.
// Filter Options edits a condition (join, "Not", column, operator, value) and can fill its value
// list with the column's distinct values ("Load values"); Group Options edits only the join and
// "Not" of a group. GUI thread only.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <QDialog>

#include "analysis/datasource/field_descriptors.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace orvane {

class DistinctValuesLoader;

// What the dialog edits; the caller fills it before and reads it after OK.
struct FilterNodeFields {
  bool negated = false;
  int joinOperator = 0;        // 0 And, 1 Or
  int comparisonOperator = 0;  // 0 "=", 1 "<>", 2 "<", 3 "<=", 4 ">", 5 ">=", 6 Like
  std::wstring columnName;
  std::wstring valueText;  // as filter text writes it (quoted when it is text)
};

class InsertFilterDlg : public QDialog {
  Q_OBJECT
 public:
  // group: "Group Options" (join and "Not" only). columns and values must outlive the dialog.
  InsertFilterDlg(const FilterNodeFields& fields, bool group, const FieldDescriptors& columns,
                        DistinctValuesLoader& values, QWidget* parent = nullptr);

  const FilterNodeFields& fields() const noexcept { return fields_; }
  QComboBox* joinBox() const { return join_; }
  QCheckBox* notBox() const { return not_; }
  QComboBox* columnBox() const { return column_; }
  QComboBox* operatorBox() const { return operator_; }
  QComboBox* valueBox() const { return value_; }
  QPushButton* loadValuesButton() const { return loadValues_; }
  QPushButton* okButton() const { return ok_; }
  // Shown when the last list loaded is not all of the column's values.
  QLabel* cutNote() const { return cutNote_; }

  void loadValues();
  void accept() override;

 private:
  void updateButtons();
  std::wstring columnText() const;

  FilterNodeFields fields_;
  const FieldDescriptors& columns_;
  DistinctValuesLoader& values_;
  bool sourceAvailable_ = false;
  std::map<int, std::vector<std::wstring>> cache_;
  std::map<int, bool> cut_;
  QComboBox* join_ = nullptr;
  QCheckBox* not_ = nullptr;
  QComboBox* column_ = nullptr;
  QComboBox* operator_ = nullptr;
  QComboBox* value_ = nullptr;
  QPushButton* loadValues_ = nullptr;
  QPushButton* ok_ = nullptr;
  QLabel* cutNote_ = nullptr;
};

}  // namespace orvane
