// The schema step with recording stand-ins for the Model, the target and the schemas.
#include <gtest/gtest.h>

#include "console/runs/schema_training.h"
#include "platform/oleaut/utf8.h"
#include "tests/console/runs/baseline_fixture.h"
#include "tests/console/runs/schema_stubs.h"

namespace orvane {
namespace {

using testing::RecordingNotificator;
using testing::Stubs;

TEST(SchemaTraining, EachSchemaGetsItsPathTheModelAndTheTargetThenTrainsAndTheTargetIsCleared) {
  Stubs stubs;
  CustomSchemaMap schemas;
  schemas[L"script:/models/a.wsc"] = {};
  schemas[L"script:/models/b-badput.wsc"] = {};
  schemas[L"script:/models/c-badtrain.wsc"] = {};
  RecordingNotificator notificator;
  trainSchemas(stubs.services(), L"GUID-1", schemas, notificator);
  // Before any schema, the target takes the model's folder, the model's name and the GUID, is
  // cleared, is set up for the data source, and the model copies its classified data. Each schema
  // is then bound and given its path, the model, the target, then trained. The failed "model" call
  // of b-badput skips its target and train, c still runs, and the target is cleared once more at
  // the end.
  const std::vector<std::wstring> expected{
      L"model.getDataSource GUID-1", L"model.modelFolder", L"target.modelFolder /models",
      L"target.targetFolder /models", L"model.name", L"target.modelName Net1", L"target.clusterGUID GUID-1",
      L"target.clearUp", L"target.setupSelfFor source", L"model.copyClassifiedData source",
      L"bind script:/models/a.wsc", L"schema.yourFullPath /models/a.wsc", L"schema.model", L"schema.target",
      L"schema.train",
      L"bind script:/models/b-badput.wsc", L"schema.yourFullPath /models/b-badput.wsc", L"schema.model",
      L"bind script:/models/c-badtrain.wsc", L"schema.yourFullPath /models/c-badtrain.wsc", L"schema.model",
      L"schema.target", L"schema.train",
      L"target.clearUp"};
  EXPECT_EQ(*stubs.log, expected);
  // A refused call is listed with the schema's full path and the error text the stub throws,
  // "<name> refused", and the run goes on.
  EXPECT_EQ(notificator.lines,
            (std::vector<std::wstring>{L"Copying the training events for the analysis schemas",
                                       L"Training analysis schema a.wsc", L"Training analysis schema b-badput.wsc",
                                       L"Analysis schema /models/b-badput.wsc: model refused",
                                       L"Training analysis schema c-badtrain.wsc",
                                       L"Analysis schema /models/c-badtrain.wsc: train refused"}));
}

TEST(SchemaTraining, ATextATrainAnswersIsListedAndNoOtherAnswerIs) {
  Stubs stubs;
  CustomSchemaMap schemas;
  schemas[L"script:/models/a.wsc"] = {};
  schemas[L"script:/models/b-noting.wsc"] = {};
  RecordingNotificator notificator;
  trainSchemas(stubs.services(), L"GUID-1", schemas, notificator);
  EXPECT_TRUE(notificator.has(L"note of script:/models/b-noting.wsc"));
  // The text that train returned is listed as the last line, after the training lines.
  EXPECT_EQ(notificator.lines.back(), L"note of script:/models/b-noting.wsc");

  // An empty answer, an empty text, an integer and a boolean all list nothing; only a non-empty
  // text is listed.
  for (const Variant& answer : {Variant(), Variant(L""), Variant(std::int32_t{7}), Variant::fromBool(true)}) {
    RecordingNotificator quiet;
    listSchemaNote(quiet, answer);
    EXPECT_TRUE(quiet.lines.empty());
  }
}

TEST(SchemaTraining, AStopSkipsTheSchemasAndStillClearsTheTarget) {
  Stubs stubs;
  CustomSchemaMap schemas;
  schemas[L"script:/models/a.wsc"] = {};
  RecordingNotificator stopped(1);
  // With this notificator no schema trains, yet the last call logged is still the target's
  // clearUp.
  trainSchemas(stubs.services(), L"GUID-1", schemas, stopped);
  EXPECT_EQ(stubs.log->back(), L"target.clearUp");
  EXPECT_EQ(std::count(stubs.log->begin(), stubs.log->end(), L"schema.train"), 0);

  Stubs none;
  trainSchemas(none.services(), L"GUID-1", CustomSchemaMap{}, stopped);
  // An empty map logs nothing at all, not even getDataSource.
  EXPECT_TRUE(none.log->empty()) << "without schemas no target is made";
}

TEST(SchemaTraining, ACopyOfTheTrainingDataThatFailsStillClearsTheTarget) {
  for (const wchar_t* failing : {L"setupSelfFor", L"copyClassifiedData"}) {
    SCOPED_TRACE(toUtf8(failing));
    Stubs stubs;
    // The name is set to fail on both objects; only the object it is called on throws:
    // setupSelfFor on the target, copyClassifiedData on the model.
    stubs.target->failing.insert(failing);
    stubs.model->failing.insert(failing);
    CustomSchemaMap schemas;
    schemas[L"script:/models/a.wsc"] = {};
    RecordingNotificator notificator;
    EXPECT_THROW(trainSchemas(stubs.services(), L"GUID-1", schemas, notificator), ComError);
    EXPECT_EQ(stubs.log->back(), L"target.clearUp");
    // Two clearUps: the one before the setup and the one after the failure, made before the
    // ComError leaves trainSchemas.
    EXPECT_EQ(std::count(stubs.log->begin(), stubs.log->end(), L"target.clearUp"), 2);
  }
}

}  // namespace
}  // namespace orvane
