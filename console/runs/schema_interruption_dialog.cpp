/*
 * Builds the modal question asked when a cluster's classification meets an untrained schema. The
 * schema's name and description go into one wrapped label, and each of the two buttons ends the
 * dialog with its own result code, which askAboutUntrainedSchema hands back from exec.
 */
#include "console/runs/schema_interruption_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "console/runs/cluster_classification_run.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/plain_text.h"

namespace orvane {

namespace {

const wchar_t* const kCaption = L"Schema Classification Interruption Options";
const wchar_t* const kQuestion =
    L"Schema %1 (%2) is not trained and can not be used for classification of this cluster. Do you wish to continue "
    L"classification, using only trained Schemas or do you wish to terminate the classification now?";

}  // namespace

SchemaInterruptionDialog::SchemaInterruptionDialog(const std::wstring& name, const std::wstring& description,
                                                   QWidget* owner)
    : QDialog(owner) {
  setWindowTitle(toQString(kCaption));
  auto* layout = new QVBoxLayout(this);
  // Arguments are substituted in one pass, so a name holding "%2" stays as it is.
  question_ = newPlainLabel(toQString(kQuestion).arg(plainOneLine(name), plainOneLine(description)));
  question_->setWordWrap(true);
  question_->setMinimumWidth(420);
  layout->addWidget(question_);
  auto* buttons = new QHBoxLayout;
  continue_ = new QPushButton(QStringLiteral("Continue classification on trained schemas only"));
  stop_ = new QPushButton(QStringLiteral("Stop classification"));
  // Continue is the default button, so pressing Enter goes on with the trained schemas.
  continue_->setDefault(true);
  buttons->addStretch();
  buttons->addWidget(continue_);
  buttons->addWidget(stop_);
  layout->addLayout(buttons);
  // done ends exec with the given code instead of Accepted or Rejected, so the caller compares the
  // result against the run's own constants.
  connect(continue_, &QPushButton::clicked, this, [this] { done(kContinueWithTrainedSchemas); });
  connect(stop_, &QPushButton::clicked, this, [this] { done(kStopClassification); });
}

int askAboutUntrainedSchema(QWidget* owner, const std::wstring& name, const std::wstring& description) {
  SchemaInterruptionDialog dialog(name, description, owner);
  // exec blocks in its own event loop until a button or the window's close ends it.
  return dialog.exec();
}

}  // namespace orvane
