// The question about an untrained schema during a classification.
#include "console/runs/schema_interruption_dialog.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include "console/runs/cluster_classification_run.h"

namespace orvane {
namespace {

TEST(SchemaInterruptionDialog, NamesTheSchemaAndEndsWithTheChosenAnswer) {
  // The name keeps its "%2" as it stands: the question must show "Ports %2" literally, followed by
  // the description in parentheses.
  SchemaInterruptionDialog dialog(L"Ports %2", L"rare ports", nullptr);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Schema Classification Interruption Options"));
  EXPECT_TRUE(dialog.question()->text().startsWith(QStringLiteral("Schema Ports %2 (rare ports) is not trained")));
  dialog.adjustSize();
  // Saves a picture of the sized dialog under /tmp; nothing in the test reads it back.
  dialog.grab().save(QStringLiteral("/tmp/orvane-schema-interruption.png"));

  struct Case {
    // A pointer to the accessor of each button, so one loop clicks either answer on a fresh
    // dialog.
    QPushButton* (SchemaInterruptionDialog::*button)() const;
    int result;
  };
  for (const Case c : {Case{&SchemaInterruptionDialog::continueButton, kContinueWithTrainedSchemas},
                       Case{&SchemaInterruptionDialog::stopButton, kStopClassification}}) {
    SchemaInterruptionDialog asked(L"s1", L"", nullptr);
    asked.open();
    (asked.*c.button)()->click();
    EXPECT_EQ(asked.result(), c.result);
  }
  SchemaInterruptionDialog closed(L"s1", L"", nullptr);
  closed.open();
  // Closing without either button must not count as continuing; the test asks only that the result
  // differs from that answer.
  closed.reject();
  EXPECT_NE(closed.result(), kContinueWithTrainedSchemas);
}

}  // namespace
}  // namespace orvane
