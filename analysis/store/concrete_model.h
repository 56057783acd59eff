// ConcreteModel: the cluster model of a report, as far as the classified-event store needs
// it: the model's name and the cluster's name (the second of the two), which names the
// cluster's results database and main table.
//
// A plain value; safe to copy between threads.
#pragma once

#include <string>
#include <utility>

namespace orvane {

class ConcreteModel {
 public:
  ConcreteModel(std::wstring name, std::wstring clusterName)
      : name_(std::move(name)), clusterName_(std::move(clusterName)) {}

  const std::wstring& name() const noexcept { return name_; }
  // As the user typed it: check it before it becomes part of a path or an SQL identifier.
  const std::wstring& clusterName() const noexcept { return clusterName_; }

 private:
  std::wstring name_;
  std::wstring clusterName_;
};

}  // namespace orvane
