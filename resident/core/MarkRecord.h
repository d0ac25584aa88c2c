#pragma once
// The last minute checked, kept between the file's marks without writing the file: a minute in
// which the check writes nothing else leaves its mark in a small record instead of a commit of
// its own (a commit waits for the disk, and keeps it awake, every minute of the day). The
// record follows one mark of one file: it names the file (the id kept in last_check and the
// place it was opened from) and the count of marks the file had taken when it was written, so
// that it applies only while that is still the file's latest mark (LastChecked.h). A record
// survives the end of the process at any moment, but not necessarily a power cut: then the
// file's mark, a few minutes older, is the one a start goes on from.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "resident/core/MinuteTracker.h"

namespace nw::resident {

// Where the record is kept: on Windows a registry value of the user (the program's), a file
// in the native builds. Neither reading nor writing ever throws.
class MarkRecord {
 public:
  virtual ~MarkRecord() = default;
  // The bytes kept; none when there are none or they cannot be read.
  virtual std::optional<std::string> load() noexcept = 0;
  // Replaces them whole: after the end of the process at any moment, load gives either the
  // bytes before or these. False when they could not be kept.
  virtual bool save(const std::string& bytes) noexcept = 0;
};

// What a record says.
struct MarkRecordFields {
  std::string fileId;     // the file's id (last_check.lc_id), 32 hexadecimal digits
  std::uint64_t place = 0;  // placeOf the connection string the file was opened with
  long long seq = 0;      // the count of marks the file had taken (last_check.lc_seq)
  TrackerMark mark;       // the last minute checked, and the real time of that check
  friend bool operator==(const MarkRecordFields&, const MarkRecordFields&) = default;
};

std::uint64_t placeOf(const std::wstring& connString);
std::string encodeMarkRecord(const MarkRecordFields& fields);
// None for bytes that are not a whole record of this program (too short or long, another
// layout, a check sum that does not match).
std::optional<MarkRecordFields> decodeMarkRecord(const std::string& bytes);

// The record in a file of its own, written in place and never synced (what a write has put in
// the system's cache outlives the process): the native builds' stand-in for the registry
// value, and what the tests and the bench keep it in.
class FileMarkRecord final : public MarkRecord {
 public:
  explicit FileMarkRecord(std::string path) : path_(std::move(path)) {}
  std::optional<std::string> load() noexcept override;
  bool save(const std::string& bytes) noexcept override;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace nw::resident
