// ModelFamilyConfig (ModelFamily::config): the settings of a model family and of its reports,
// as the pages and the runs read and write them. XmlFamilyConfig (xml_family_config.h) is the
// one implementation.
//
// Data sources by purpose: training only, classification only, or shared by both; a report
// may have its own. Classification settings: per cluster of a report, per report, then the
// family's, then fixed defaults.
//
// Every failure is an exception; one thread at a time.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "analysis/base/time_period.h"
#include "analysis/datasource/data_source_description.h"
#include "analysis/store/cluster_definition.h"
#include "analysis/store/concrete_model.h"
#include "analysis/store/family_settings.h"
#include "analysis/store/serializer.h"

namespace orvane {

// Where loadDataSourceFor found the description.
constexpr std::int32_t kSourceOriginNone = 0;          // (also: the shared entry)
constexpr std::int32_t kSourceOriginShared = 0;
constexpr std::int32_t kSourceOriginTraining = 1;
constexpr std::int32_t kSourceOriginClassification = 2;
constexpr std::int32_t kSourceOriginTrainingFallback = 3;

class ModelFamilyConfig {
 public:
  virtual ~ModelFamilyConfig() = default;

  // report, when given, stores the report's own source.
  virtual void saveDataSource(const DataSourceDescription& description, bool training, bool classification,
                              const Classification* report = nullptr) = 0;
  // True when an entry of that purpose was read (from the report, else the family).
  virtual bool loadDataSource(DataSourceDescription& description, bool training, bool classification,
                              const Classification* report = nullptr) = 0;
  virtual void saveClusterization(const Clusterization& clusterization) = 0;
  virtual void loadClusterization(Clusterization& clusterization) = 0;
  virtual void saveTrainingDates(const TimePeriod& period, const std::wstring& dateColumn) = 0;
  virtual void loadTrainingDates(TimePeriod& period, std::wstring& dateColumn) = 0;
  // As loadTrainingDates, but a family document without training dates (written by hand) is no
  // error: false, and period and dateColumn stay as they are.
  virtual bool loadStoredTrainingDates(TimePeriod& period, std::wstring& dateColumn) = 0;
  virtual void saveClassificationSettings(const ClassificationSettings& settings, const Classification& report,
                                          const ConcreteModel* cluster = nullptr) = 0;
  virtual void loadClassificationSettings(ClassificationSettings& settings, const Classification& report,
                                          const ConcreteModel* cluster = nullptr) = 0;
  virtual void saveAddressLists(const CInterfaceChecker& checker) = 0;
  virtual void loadAddressLists(CInterfaceChecker& checker) = 0;
  virtual void loadTrafficTypeConfig(TrafficTypeConfig& trafficType) = 0;
  virtual void saveTrafficTypeConfig(const TrafficTypeConfig& trafficType) = 0;
  virtual void loadMailConfig(MailConfig& mail) = 0;
  virtual void saveMailConfig(const MailConfig& mail) = 0;
  virtual void loadDefaultPublicPorts(std::vector<std::wstring>& ports) = 0;
  virtual void loadDefaultKnownPorts(std::vector<std::wstring>& ports) = 0;
  // The family-level serializer, shared with the family.
  virtual SerializerPtr document() = 0;

  // The description training (forTraining) or classification uses: the entry of that purpose
  // only (origin 1 or 2), else the shared one (0), else for classification the training
  // entry (3); then the family's address lists. (found, origin), origin 0 when not found.
  std::pair<bool, std::int32_t> loadDataSourceFor(DataSourceDescription& description, bool forTraining,
                                                  const Classification* report = nullptr);
};

}  // namespace orvane
