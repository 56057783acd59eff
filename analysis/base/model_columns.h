// The columns of a model: type codes, power codes and one definition per modelled column.
//
// The position of a definition in ModelColumns is the column index used everywhere in the
// engine: the index into each row of a compiled event and into the column statistics.
//
// Plain records with no locking: a ModelColumns is used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orvane {

// Column type codes (the `type` of a ColumnDefinition). Bit 0x100 marks a discrete column,
// bit 0x200 a continuous one; the low four bits give the value kind.
struct MiningDataType {
  static constexpr std::int32_t kDiscreteFlag = 0x100;
  static constexpr std::int32_t kContinuousFlag = 0x200;
  static constexpr std::int32_t kClassMask = 0xF00;
  static constexpr std::int32_t kKindMask = 0xF;

  static constexpr std::int32_t kIntegerKind = 1;
  static constexpr std::int32_t kFloatKind = 2;
  static constexpr std::int32_t kDateKind = 4;
  static constexpr std::int32_t kTextKind = 8;

  static constexpr std::int32_t kDiscreteInteger = 0x101;     // 257
  static constexpr std::int32_t kDiscreteFloat = 0x102;       // 258
  static constexpr std::int32_t kDiscreteDate = 0x104;        // 260
  static constexpr std::int32_t kDiscreteText = 0x108;        // 264
  static constexpr std::int32_t kContinuousInteger = 0x201;   // 513
  static constexpr std::int32_t kContinuousFloat = 0x202;     // 514
};

// Power codes applied to a scale value by applyPowerDegree (the `sigmaPower` of a definition).
struct StandardPowerDegrees {
  static constexpr std::int32_t kNone = 0;         // x
  static constexpr std::int32_t kSquare = 1;       // x*x
  static constexpr std::int32_t kCube = 2;         // x*x*x
  static constexpr std::int32_t kFourth = 3;       // (x*x)*(x*x)
  static constexpr std::int32_t kSquareRoot = 10;  // sqrt(x)
  static constexpr std::int32_t kOneAndHalf = 11;  // x*sqrt(x)
};

// x raised to the power named by code; unknown codes return x unchanged. Every intermediate
// product is rounded to float, so results match the trained models bit for bit.
float applyPowerDegree(float x, std::int32_t code);

// One modelled column. The string fields matter only when useSmartStrings is set.
struct ColumnDefinition {
  std::int32_t type = 0;            // MiningDataType code
  std::wstring name;                // source column name, matched case-insensitively
  float weight = 1.0f;              // weight of the column in the kernel
  std::int32_t sigmaPower = 0;      // StandardPowerDegrees code applied to the column's scale
  // Multiplied with the weight by the statistics. Not saved with a model: a definition read
  // back gets defaultKindFactor(type).
  float kindFactor = 1.0f;
  std::int32_t discreteAlgorithm = 0;  // discretisation algorithm 0..4; kept and saved only
  std::int32_t rangeNumber = 0;        // number of discretisation ranges; kept and saved only
  bool useSmartStrings = false;        // discrete values compared by string similarity
  std::wstring stringDelimiters;       // characters splitting a string value into parts
  bool sortedParts = false;            // sort the parts of a string value
  float stringAlgorithmWeights[2] = {0.0f, 0.0f};  // decay of the ordered / unordered measures
  // Coefficients of the ordered, unordered, whole ordered and whole unordered measures.
  float stringAlgorithmCoeffs[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  std::int32_t maxLength = -1;  // string values cut to this many characters; <= 0: no limit
  bool caseSensitive = false;

  // Bit 0x100 of type. Every column that is not discrete is handled as continuous.
  bool isDiscrete() const noexcept { return (type & MiningDataType::kDiscreteFlag) != 0; }
  // A discrete column compared by string similarity.
  bool isStringColumn() const noexcept { return isDiscrete() && useSmartStrings; }
};

// The kind factor a definition gets when it is read back or set up by the settings page:
// 0.2 for a discrete column, 0.5 for any other.
float defaultKindFactor(std::int32_t type) noexcept;

// The ordered column definitions of a model.
class ModelColumns {
 public:
  using value_type = ColumnDefinition;
  using iterator = std::vector<ColumnDefinition>::iterator;
  using const_iterator = std::vector<ColumnDefinition>::const_iterator;

  ModelColumns() = default;
  explicit ModelColumns(std::vector<ColumnDefinition> columns) : columns_(std::move(columns)) {}

  std::size_t size() const noexcept { return columns_.size(); }
  bool empty() const noexcept { return columns_.empty(); }
  ColumnDefinition& operator[](std::size_t i) { return columns_[i]; }
  const ColumnDefinition& operator[](std::size_t i) const { return columns_[i]; }
  iterator begin() noexcept { return columns_.begin(); }
  iterator end() noexcept { return columns_.end(); }
  const_iterator begin() const noexcept { return columns_.begin(); }
  const_iterator end() const noexcept { return columns_.end(); }
  void push_back(ColumnDefinition definition) { columns_.push_back(std::move(definition)); }
  void clear() noexcept { columns_.clear(); }

  // True when a definition of that name exists (case-insensitive).
  bool hasColumn(const std::wstring& name) const noexcept;
  // Position of the first definition of that name (case-insensitive). Throws
  // std::runtime_error "Unknown column name" when there is none.
  std::int32_t columnIndex(const std::wstring& name) const;

 private:
  std::vector<ColumnDefinition> columns_;
};

}  // namespace orvane
