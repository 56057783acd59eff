// The traffic log of NetScreen firewalls: NetScreenDataSourceRaw presents every line of a log
// file as one row with the single text column "message"; NetScreenDataSource interprets any
// source with a message column (the raw source, or a table of stored messages) and yields one
// row per permitted TCP or UDP connection.
//
// A traffic message holds "system-notification-00257"; its fields start behind the first ':'
// after that text and are key=value pairs separated by blanks (readKeyValue). Keys may hold
// blanks ("src zone"), which become underscores.
//
// Binding reads the input up to its first traffic message: that message must hold the twelve
// required keys and no key named like a derived column; its other keys become the pass-through
// columns. Otherwise, and when no input column maps to "message" (mapping's `first` list) or
// the input has no traffic message at all, the constructor throws the processing error.
//
// Reading: every message is read on its own; a key a message lacks is empty (or 0) for that
// message, never the previous message's value. A message is accepted when its proto is 6 or 17
// and its action is Permit (ignoring case); a malformed start_time or an impossible date skips
// it and counts it (badRowCount). A key that the first traffic message did not have is
// ignored. Direction from the source and destination zones: trusted to untrusted is outbound
// (1), the reverse inbound (0, dstIPExists 1 unless Dst is an excluded address), anything else
// undefined (-1).
//
// One thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "analysis/datasource/interpreted_log_source.h"
#include "analysis/datasource/raw_log_source.h"

namespace orvane {

// The marker text of a traffic message.
inline constexpr std::wstring_view kNetScreenTrafficMarker = L"system-notification-00257";

// Reads the key=value pair of text starting at position. Returns the position behind the pair,
// or npos when there is no further pair: the text ends, no '=' follows, the key is empty or the
// value is empty. A value in double quotes runs to the closing quote (or the end); otherwise
// to the next blank, except that the value of `service` runs up to " proto=" when that
// follows. The key has its blanks turned into underscores.
std::size_t readKeyValue(std::wstring_view text, std::size_t position, std::wstring& key,
                         std::wstring_view& value);
// The same over a message's UTF-8 bytes (the key's bytes in key).
std::size_t readKeyValue(std::string_view text, std::size_t position, std::string& key,
                         std::string_view& value);

// The position of the first pair of a traffic message (behind the first ':' after the marker
// and the blanks after it), or npos when text is no traffic message. A traffic message without
// such a ':' gives text.size() (no pairs).
std::size_t netScreenPairsStart(std::wstring_view text);
std::size_t netScreenPairsStart(std::string_view text);

class NetScreenDataSourceRaw final : public RawLogSource {
 public:
  // Throws "Could not open NetScreenRaw log file" when the file cannot be opened.
  explicit NetScreenDataSourceRaw(const std::wstring& path);

 protected:
  bool readRecord() override;
};

class NetScreenDataSource final : public InterpretedLogSource {
 public:
  NetScreenDataSource(std::shared_ptr<DataSource> input, const CInterfaceChecker& checker,
                      const ColumnMappingData& mapping, IMappingTool* tool);

  // The twelve keys start_time, service, proto, src_zone, dst_zone, action, sent, rcvd, src,
  // dst, src_port, dst_port; optionalNames (when given) receives "message".
  void requiredColumns(std::vector<std::wstring>& names,
                       std::vector<std::wstring>* optionalNames = nullptr) const override;
  // DayWeek, Hours, TrafficType, evtDateTime, dstIPExists, Direction, evtDateTimeUTC.
  void derivedColumns(std::vector<std::wstring>& names) const override;

  // The input column that holds the messages.
  const std::wstring& messageColumn() const noexcept { return messageColumn_; }

 protected:
  bool bindColumns() override;
  FieldDescriptors fixedColumns() const override;
  int fieldHandler(const std::wstring& inputName) const override;
  RowResult readCurrentRow() override;
  void resetRecord() override;
  FieldResult handleField(int field, std::string_view bytes) override;
  void finishRow() override;
  Variant fixedValue(std::int32_t index) const override;

 private:
  // The handler of a key as written in a message (mapped through the `second` list, then
  // compared ignoring case): a field, a pass-through column (-2 - index) or -1 (ignored).
  int keyHandler(const std::string& key);
  // What reading a key (as written) needs: its handler, and whether it is "service" (whose
  // value may hold blanks).
  struct KeyEntry {
    std::string key;
    int handler = -1;
    bool service = false;
    // The key's first eight bytes (the bytes beyond its size masked off) and, for a key of nine
    // to sixteen bytes, its last eight, so that it is compared with a message in a word or two
    // (no mask: a key of other length, compared byte by byte).
    std::uint64_t head = 0;
    std::uint64_t headMask = 0;
    std::uint64_t tail = 0;
  };
  // The entry of the key of a message's pair-th pair, looked up and remembered at that
  // position; the messages of a log mostly repeat the same keys in the same order, so the
  // caller first compares a key with the previous message's at that position.
  KeyEntry learnKey(std::size_t pair, std::string_view key);
  static bool isKeyAt(const KeyEntry& entry, std::string_view text, std::size_t position) noexcept;
  FieldResult handleValue(int handler, std::string_view value);
  FieldResult readStartTime(std::string_view value);
  // The fields of a read message; throws what the field conversions throw.
  RowResult interpretMessage(std::string_view message);

  std::wstring messageColumn_;
  std::int32_t messageIndex_ = -1;
  std::unordered_map<std::string, int> keyCache_;  // keys' bytes as written -> handler
  std::string key_;
  // The last message's keys as written (blanks not yet underscores), in order.
  std::vector<KeyEntry> keyOrder_;
  struct Record {
    TextSpan service;
    std::int32_t protocol = 0;
    TextSpan sourceZone;
    TextSpan destinationZone;
    TextSpan action;
    std::int32_t sent = 0;
    std::int32_t received = 0;
    TextSpan source;
    TextSpan destination;
    std::int32_t sourcePort = 0;
    std::int32_t destinationPort = 0;
    bool protocolAccepted = false;
    bool actionAccepted = false;
  } record_;
};

}  // namespace orvane
