// Package set-up and tear-down, the capability inquiry and the two
// inquiries about an open slot.
#include <array>
#include <string_view>
#include <utility>

#include "ext_ncd_support_routines.hpp"
#include "qmx_io.hpp"
#include "text.hpp"

namespace tevanor {

namespace {

constexpr std::int32_t kSiteIoexitNotInitialized = 1603;
constexpr std::int32_t kSiteInquireFilenameLookup = 2861;

// The answer for any inquiry the table does not hold; it still comes with STATUS_OK.
constexpr std::string_view kNoResult = "No Result for that inquiry!";

// Capability answers, searched in order for an exact, case-sensitive match with the inquiry
// stripped of its trailing blanks.
constexpr std::array<std::pair<std::string_view, std::string_view>, 13> kInquiryAnswers{{
    {"RANDOM_WRITE", "ALLOW"},
    {"RANDOM_READ", "ALLOW"},
    {"SEQUENTIAL_WRITE", "ALLOW"},
    {"SEQUENTIAL_READ", "ALLOW"},
    {"OPEN_READ", "REQUIRE"},
    {"OPEN_COMMIT_WRITE", "REQUIRE"},
    {"OPEN_WRITE", "NO"},
    {"OPEN_COMMIT_READ", "NO"},
    {"PARALLEL_IO", "NO"},
    {"SELF_DESCRIBING", "YES"},
    {"SUPPORT_METADATA", "YES"},
    {"SUPPORT_3D_FIELDS", "YES"},
    {"MEDIUM", "FILE"},
}};

}  // namespace

// Options is ignored and Status is always STATUS_OK. Each slot is set free and closed with the
// default time names, but its tables and any open file are left as they are.
void ext_ncd_ioinit(const std::string& /*Options*/, std::int32_t& Status) {
  io_not_initialized = false;
  for (handle_record& slot : handle_table) {
    slot.is_free = true;
    slot.times_var_name = std::string(kTimesVarName);
    slot.unlimited_dim_name = std::string(kTimeDimName);
    slot.file_state = FILE_CLOSED;
  }
  Status = STATUS_OK;
}

void ext_ncd_ioexit(std::int32_t& Status) {
  if (io_not_initialized) {
    Status = STATUS_NOT_INITIALIZED;
    warn("ext_ncd_ioinit was not called ", kSiteIoexitNotInitialized);
    return;
  }
  // Every handle 1..kMaxHandles is released in turn; each release status is dropped, so one
  // failure does not stop the others.
  for (std::int32_t handle = 1; handle <= kMaxHandles; ++handle) {
    std::int32_t released = STATUS_OK;
    deallochandle(handle, released);
  }
  Status = STATUS_OK;
}

void ext_ncd_inquiry(const std::string& Inquiry, std::string& Result, std::int32_t& Status) {
  std::string_view answer = kNoResult;
  // Trimming lets a blank-padded inquiry match: "MEDIUM" padded to 20 characters answers "FILE",
  // cut or padded to Result's size.
  const std::string_view asked = trim_right(Inquiry);
  for (const auto& [question, reply] : kInquiryAnswers) {
    if (asked == question) {
      answer = reply;
      break;
    }
  }
  assign_padded(Result, answer);
  Status = STATUS_OK;
}

void ext_ncd_inquire_opened(std::int32_t DataHandle, const std::string& FileName,
                            std::int32_t& FileState, std::int32_t& Status) {
  handle_record* record = nullptr;
  getdh(DataHandle, record, Status);
  if (Status != STATUS_OK) {
    FileState = FILE_CLOSED;
    return;
  }
  // A slot open on another file answers FILE_CLOSED; the paths are compared without their trailing
  // blanks.
  FileState = equal_trimmed(FileName, record->file_path) ? record->file_state : FILE_CLOSED;
  Status = STATUS_OK;
}

void ext_ncd_inquire_filename(std::int32_t DataHandle, std::string& FileName,
                              std::int32_t& FileState, std::int32_t& Status) {
  // Set first, so a failed lookup still leaves a defined state; FileName is then left unchanged.
  FileState = FILE_CLOSED;
  handle_record* record = nullptr;
  getdh(DataHandle, record, Status);
  if (Status != STATUS_OK) {
    warn_status(Status, " in ", kSiteInquireFilenameLookup);
    return;
  }
  assign_padded(FileName, record->file_path);
  FileState = record->file_state;
  Status = STATUS_OK;
}

}  // namespace tevanor
