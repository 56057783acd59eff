// XmlFamilyConfig: the family configuration kept as elements of XML documents:
//
//   family file        KnownDataSources, Clusterization, TrainingDates, ClassificationSettings,
//                      KnownInterfaces, TrafficTypeConfig, PreDefined (read only), MailConfig;
//                      the root's "f_variety" (read only)
//   report descriptor  KnownDataSources, ClassificationSettings
//   cluster marker     ClassificationSettings
//
// Nothing is kept in memory: every operation opens its document afresh and a saving operation
// saves the whole document (atomically) as its last step, so a failing save writes nothing.
//
// Passwords of database sources are never written into these documents: they are kept in the
// per-user credentials file (credential_store.h), bound to the family, under a key that the
// "DataSource" entry holds in its attribute "credentialId". An entry that still holds a
// "password" attribute in clear text is read as it is and moved there by the entry's next save:
// loading never writes.
//
// Failures: the XML layer's (load errors, attribute_missing, ComError for conversions and
// missing elements), "Invalid Value <n> for enum DataSourceVariety". One thread at a time;
// two saving operations on one file must not overlap.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "analysis/store/family_config.h"
#include "analysis/store/forwarding_serializers.h"

namespace orvane {

class AdoConnectionString;

// The target a stored password is bound to: the connection's kind and every setting that says
// where the password goes (server or file, database, user). A family file edited to name another
// target finds no password, so the user is asked again instead of the password going elsewhere.
std::wstring credentialTarget(const AdoConnectionString& connection);

class XmlFamilyConfig final : public ModelFamilyConfig {
 public:
  // folder: the family folder, in which report descriptors and markers lie.
  XmlFamilyConfig(std::shared_ptr<DisconnectedXmlSerializer> familySerializer, std::wstring familyFolder);

  void setFamily(std::shared_ptr<DisconnectedXmlSerializer> familySerializer, std::wstring familyFolder);

  void saveDataSource(const DataSourceDescription& description, bool training, bool classification,
                      const Classification* report = nullptr) override;
  bool loadDataSource(DataSourceDescription& description, bool training, bool classification,
                      const Classification* report = nullptr) override;
  void saveClusterization(const Clusterization& clusterization) override;
  void loadClusterization(Clusterization& clusterization) override;
  void saveTrainingDates(const TimePeriod& period, const std::wstring& dateColumn) override;
  void loadTrainingDates(TimePeriod& period, std::wstring& dateColumn) override;
  bool loadStoredTrainingDates(TimePeriod& period, std::wstring& dateColumn) override;
  void saveClassificationSettings(const ClassificationSettings& settings, const Classification& report,
                                  const ConcreteModel* cluster = nullptr) override;
  void loadClassificationSettings(ClassificationSettings& settings, const Classification& report,
                                  const ConcreteModel* cluster = nullptr) override;
  void saveAddressLists(const CInterfaceChecker& checker) override;
  void loadAddressLists(CInterfaceChecker& checker) override;
  void loadTrafficTypeConfig(TrafficTypeConfig& trafficType) override;
  void saveTrafficTypeConfig(const TrafficTypeConfig& trafficType) override;
  void loadMailConfig(MailConfig& mail) override;
  void saveMailConfig(const MailConfig& mail) override;
  void loadDefaultPublicPorts(std::vector<std::wstring>& ports) override;
  void loadDefaultKnownPorts(std::vector<std::wstring>& ports) override;
  SerializerPtr document() override { return serializer_; }

  // Removes from the credentials file the passwords of the family that neither the family file
  // nor a report descriptor names any more (after a report was deleted, or a crash cut a
  // password change); the number removed. Throws when a document or the credentials file
  // cannot be read or saved, and then removes nothing.
  std::size_t forgetUnusedPasswords();
  // The credential keys the family file and every report descriptor in the family folder name.
  // Throws when one of them cannot be read.
  std::vector<std::wstring> credentialKeysInUse() const;

  // 2 for training plus 1 for classification.
  static std::int32_t dataSourcePurpose(bool training, bool classification) {
    return (training ? 2 : 0) + (classification ? 1 : 0);
  }

 private:
  std::shared_ptr<XmlDocument> openFamilyFile() const;
  std::shared_ptr<XmlDocument> openReport(const Classification& report) const;
  std::shared_ptr<XmlDocument> openMarker(const Classification& report, const ConcreteModel& cluster) const;
  std::wstring reportFolder(const Classification& report) const;

  std::shared_ptr<DisconnectedXmlSerializer> serializer_;
  std::wstring folder_;
};

}  // namespace orvane
