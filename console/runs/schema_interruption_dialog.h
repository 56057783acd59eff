// "Schema Classification Interruption Options": asked once per classification run when a
// classification schema of the cluster is untrained, whether to go on with the trained schemas
// or to stop the classification.
#pragma once

#include <QDialog>
#include <string>

class QLabel;
class QPushButton;

namespace orvane {

class SchemaInterruptionDialog final : public QDialog {
 public:
  SchemaInterruptionDialog(const std::wstring& name, const std::wstring& description, QWidget* owner);

  QLabel* question() const { return question_; }
  QPushButton* continueButton() const { return continue_; }
  QPushButton* stopButton() const { return stop_; }

 private:
  QLabel* question_;
  QPushButton* continue_;
  QPushButton* stop_;
};

// Shows the dialog modally over owner: kContinueWithTrainedSchemas, kStopClassification, or
// 0 when the window was closed (which counts as stop).
int askAboutUntrainedSchema(QWidget* owner, const std::wstring& name, const std::wstring& description);

}  // namespace orvane
