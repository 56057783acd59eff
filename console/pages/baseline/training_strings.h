// The texts of the baseline settings and their small dialogs.
#pragma once

namespace orvane::training_text {

extern const wchar_t* const kAdd;
extern const wchar_t* const kEdit;
extern const wchar_t* const kRemove;
extern const wchar_t* const kImport;
extern const wchar_t* const kReset;
extern const wchar_t* const kDeleteItemCaption;
extern const wchar_t* const kDeleteItemQuestion;
extern const wchar_t* const kImportCaption;
// The file chooser's: an import replaces the list, it adds nothing to it.
extern const wchar_t* const kImportChooserCaption;
extern const wchar_t* const kImportFilter;
extern const wchar_t* const kImportUnreadable;
// %1 the file, %2 why it cannot be read.
extern const wchar_t* const kImportUnreadableBecause;
// %1 the file, %2 how many values it gave, %3 the list's rule (kNoPort, ...).
extern const wchar_t* const kImportRefused;
extern const wchar_t* const kImportRefusedMore;
extern const wchar_t* const kImportNotText;
// %1 the file, %2 what the list holds (kPortValue, ...), %3 its rule (kNoPort, ...).
extern const wchar_t* const kImportNoValue;
extern const wchar_t* const kPortValue;
extern const wchar_t* const kAddressValue;
extern const wchar_t* const kServiceValue;
extern const wchar_t* const kListedTwice;
extern const wchar_t* const kAlreadyListed;
extern const wchar_t* const kRefusedLine;
extern const wchar_t* const kNoPort;
extern const wchar_t* const kNoAddress;
extern const wchar_t* const kNoService;
extern const wchar_t* const kCannotSaveCaption;
extern const wchar_t* const kListReadOnly;
extern const wchar_t* const kSpecifyNumber;
extern const wchar_t* const kSpecifyAddress;
extern const wchar_t* const kWrongAddress;
extern const wchar_t* const kWrongNumber;
// %1 the typed value, %2 whyNotListValue's words.
extern const wchar_t* const kWrongNumberBecause;
extern const wchar_t* const kSpecifyService;

extern const wchar_t* const kTooManyTrainingEvents;
extern const wchar_t* const kMaxTrainingEventsCaption;
// What a maximum of 0 takes.
extern const wchar_t* const kEveryEvent;

extern const wchar_t* const kBaselineSettingsTitle;
extern const wchar_t* const kTrainingPeriod;
extern const wchar_t* const kFrom;
extern const wchar_t* const kTo;
extern const wchar_t* const kLastDays;
extern const wchar_t* const kTrafficDirection;
extern const wchar_t* const kInternalInterfaces;
extern const wchar_t* const kEditButton;
extern const wchar_t* const kTrafficTypeColumn;
extern const wchar_t* const kTrafficType;
extern const wchar_t* const kDataFiltersCategory;
extern const wchar_t* const kDataFilters;
extern const wchar_t* const kFilterButton;
extern const wchar_t* const kSampling;
extern const wchar_t* const kMaxTrainingEvents;
extern const wchar_t* const kUseDefaultSampling;
extern const wchar_t* const kSamplingCoefficient;
extern const wchar_t* const kHoldoutCoefficient;
extern const wchar_t* const kNo;
extern const wchar_t* const kYes;
extern const wchar_t* const kTrainSchedule;
extern const wchar_t* const kClusterName;
extern const wchar_t* const kAnalysisName;
extern const wchar_t* const kStatus;
extern const wchar_t* const kDetails;
// The lower list's title of how the last trainings ended (formatMessage): of the family's one
// cluster (%1 when and what it read, %2 the outcome); of one run over several clusters (%1 when
// and what it read), each cluster's outcome below it (%1 the cluster, %2 its outcome); of a
// cluster whose last training was another run's (%1 the cluster, %2 when and what it read, %3 the
// outcome); and the clusters beyond the lines shown (%1 how many).
extern const wchar_t* const kLastTrainingTitle;
extern const wchar_t* const kLastTrainingOfClustersTitle;
extern const wchar_t* const kClusterOutcomeLine;
extern const wchar_t* const kLastTrainingOfClusterTitle;
extern const wchar_t* const kMoreClusterOutcomes;
// A baseline whose run kept no record of its outcome: of the family's one cluster (%1
// kTrainingNotRecorded, with when the baseline was saved, %1), of one of several (%1 the cluster,
// %2 the same).
extern const wchar_t* const kLastTrainingNotRecordedTitle;
extern const wchar_t* const kLastTrainingOfClusterNotRecorded;
// The lower list's title while a training runs.
extern const wchar_t* const kTrainingRunningTitle;
extern const wchar_t* const kTrainingNotRecorded;
extern const wchar_t* const kTrainingNotRecordedUndated;

extern const wchar_t* const kEnableSequenceAnalysis;
extern const wchar_t* const kIncludeScanAnalysis;
extern const wchar_t* const kPlaceholder;
extern const wchar_t* const kKnownServicePorts;
extern const wchar_t* const kExistingLocalAddresses;
extern const wchar_t* const kPublicServicePorts;
extern const wchar_t* const kDefaultListSuffix;
extern const wchar_t* const kOwnListSuffix;
extern const wchar_t* const kInvalidPropertyValue;
extern const wchar_t* const kSchemaItemsCaption;
extern const wchar_t* const kSchemaItemMissing;

}  // namespace orvane::training_text
