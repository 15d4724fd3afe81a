// ext_ncd_write_field: the checks every call makes, the values it derives,
// and the choice of phase by the file's state.
#include <string>

#include "ext_ncd_support_routines.hpp"
#include "qmx_io_write.hpp"
#include "text.hpp"
#include "write_field_steps.hpp"

namespace tevanor {

namespace {

constexpr std::int32_t kSiteBadOrder = 2329;
constexpr std::int32_t kSiteBadDate = 2335;
constexpr std::int32_t kSiteBadHandle = 2342;
constexpr std::int32_t kSiteNotOpened = 2364;
constexpr std::int32_t kSiteReadOnly = 2368;
constexpr std::int32_t kSiteBadState = 2561;

// The effective field type, the file-order section lengths and dimension
// names.
void derive_call_values(WriteFieldCall& call, std::int32_t FieldType,
                        const std::string* DimensionNames, const std::int32_t* SectionStart,
                        const std::int32_t* SectionEnd) {
  // The type as passed is kept for the write phase, which narrows 8-byte reals when
  // real_output_size_4 is set.
  call.field_type = FieldType;
  // With real_output_size_4 set, a TYPE_DOUBLE field is stored as TYPE_REAL: training defines an
  // NC_FLOAT variable and records TYPE_REAL in its FieldType attribute.
  call.effective_type =
      call.record->real_output_size_4 && FieldType == TYPE_DOUBLE ? TYPE_REAL : FieldType;
  std::int32_t status = STATUS_OK;
  for (std::int32_t j = 0; j < call.ndim; ++j) {
    // Lengths are computed in memory order (section 3..12 gives 10), then extorder permutes them
    // into file order; entries past ndim keep 1.
    call.lengths[j] = SectionEnd[j] - SectionStart[j] + 1;
  }
  extorder(call.order, call.lengths.data(), status);
  // Names start blank, meaning automatic, so a null DimensionNames or an ndim of 0 leaves every
  // dimension automatic.
  call.dim_names.fill(blanks(kDimNameWidth));
  if (DimensionNames != nullptr && call.ndim > 0) {
    extorderstr(call.order, DimensionNames, call.dim_names, status);
  }
}

// The state's refusals; true when the call goes on in a phase.
bool state_allows(handle_record& record, std::int32_t& Status) {
  // Only dry run, writing and updating go on; each refusal sets its own status, warns and clears
  // first_operation.
  switch (record.file_state) {
    case FILE_DRY_RUN:
    case FILE_WRITING:
    case FILE_UPDATING:
      return true;
    case FILE_CLOSED:
      Status = STATUS_FILE_NOT_OPENED;
      warn("Warning FILE NOT OPENED in ", kSiteNotOpened);
      break;
    case FILE_READING:
      Status = STATUS_WRITE_READ_ONLY;
      warn("Warning WRITE READ ONLY FILE in ", kSiteReadOnly);
      break;
    default:
      Status = STATUS_BAD_FILE_STATE;
      warn("Fatal error BAD FILE STATUS in ", kSiteBadState);
      break;
  }
  record.first_operation = false;
  return false;
}

}  // namespace

// Checks the memory order and date before touching any handle record, then finds the record,
// derives the call's values and lets the file state pick training or the committed write; each
// refusal warns and returns with Status set.
void ext_ncd_write_field(std::int32_t DataHandle, const std::string& DateStr,
                         const std::string& VarName, const void* Field, std::int32_t FieldType,
                         std::int32_t /*Context*/, std::int32_t /*IoContext*/,
                         std::int32_t /*DomainContext*/, const std::string& MemoryOrder,
                         const std::string& /*FieldTag*/, const std::string* DimensionNames,
                         const std::int32_t* /*DomainStart*/, const std::int32_t* /*DomainEnd*/,
                         const std::int32_t* MemoryStart, const std::int32_t* MemoryEnd,
                         const std::int32_t* SectionStart, const std::int32_t* SectionEnd,
                         std::int32_t& Status) {
  WriteFieldCall call;
  call.data_handle = DataHandle;
  call.order = working_memory_order(MemoryOrder);
  // getdim gives the number of spatial dimensions the order names; a bad order stops the call
  // before the handle is looked up.
  getdim(call.order, call.ndim, Status);
  if (Status != STATUS_OK) {
    send_warning(FreeFormat()
                     .text("Warning BAD MEMORY ORDER |")
                     .text(call.order)
                     .text("| in ")
                     .text(kQmxIoSource)
                     .text(", line")
                     .integer(kSiteBadOrder));
    return;
  }
  datecheck(DateStr, Status);
  if (Status != STATUS_OK) {
    send_warning(FreeFormat()
                     .text("Warning DATE STRING ERROR |")
                     .text(DateStr)
                     .text("| in ")
                     .text(kQmxIoSource)
                     .text(", line")
                     .integer(kSiteBadDate));
    return;
  }
  // Padded or cut to 31 characters, the width of the slot names it is later compared with.
  call.name31 = padded(VarName, kNameLength);
  getdh(DataHandle, call.record, Status);
  if (Status != STATUS_OK) {
    warn_status(Status, " in ", kSiteBadHandle);
    return;
  }
  // Must follow getdh, since the effective type reads real_output_size_4 from the record.
  derive_call_values(call, FieldType, DimensionNames, SectionStart, SectionEnd);
  if (!state_allows(*call.record, Status)) return;
  // FILE_DRY_RUN trains; FILE_WRITING and FILE_UPDATING, the only other states that pass, write.
  if (call.record->file_state == FILE_DRY_RUN) {
    train_field(call, Status);
  } else {
    write_trained_field(call, DateStr, Field, MemoryStart, MemoryEnd, SectionStart, SectionEnd,
                        Status);
  }
}

}  // namespace tevanor
