// Training a variable in the dry run: its data-variable slot, its
// dimensions (automatic ones shared by length, named ones with one length),
// the netCDF variable with "Time" last, and its two attributes.
#include <netcdf.h>

#include <array>
#include <string>

#include "ext_ncd_support_routines.hpp"
#include "text.hpp"
#include "write_field_slots.hpp"
#include "write_field_steps.hpp"

namespace tevanor {

namespace {

constexpr std::int32_t kSiteTwoTrainings = 2374;
constexpr std::int32_t kSiteTooManyVariables = 2383;
constexpr std::int32_t kSiteAutomaticDim = 2397;
constexpr std::int32_t kSiteAutomaticNoSlot = 2405;
constexpr std::int32_t kSiteTwoLengths = 2420;
constexpr std::int32_t kSiteNamedDim = 2433;
constexpr std::int32_t kSiteNamedNoSlot = 2441;
constexpr std::int32_t kSiteTypeNotFound = 2464;
constexpr std::int32_t kSiteDefineVar = 2472;
constexpr std::int32_t kSiteFieldTypeAtt = 2480;
constexpr std::int32_t kSiteMemoryOrderAtt = 2489;

constexpr std::string_view kTooManyDimensions = "Warning TOO MANY DIMENSIONS in ";

// Takes the first free data-variable slot for the name; 0 after a refusal.
std::int32_t take_variable_slot(handle_record& record, const std::string& name31,
                                std::int32_t& Status) {
  for (std::int32_t slot = 1; slot <= kMaxVars; ++slot) {
    std::string& held = record.var_names[slot - 1];
    if (equal_trimmed(held, name31)) {
      Status = STATUS_TWO_TRAININGS;
      warn("Warning 2 DRYRUNS 1 VARIABLE in ", kSiteTwoTrainings);
      return 0;
    }
    if (equal_trimmed(held, kNullName)) {
      held = name31;
      record.var_ids[slot - 1] = kUnusableVarId;
      record.var_count = slot;
      return slot;
    }
  }
  Status = STATUS_TOO_MANY_VARIABLES;
  warn("Warning TOO MANY VARIABLES in ", kSiteTooManyVariables);
  return 0;
}

// An all-blank name, or a NUL followed by blanks, asks for an automatic
// dimension.
bool is_automatic_name(const std::string& name) {
  std::string_view text = trim_right(name);
  if (!text.empty() && text.front() == '\0') text.remove_prefix(1);
  return text.empty();
}

// The slot of an automatic dimension of `length`; 0 after a refusal.
std::int32_t automatic_dimension(handle_record& record, std::int32_t length,
                                 std::int32_t& Status) {
  std::int32_t slot = 0;
  switch (dimension_by_length(record, length, slot, Status)) {
    case DimensionSearch::kUsed:
      return slot;
    case DimensionSearch::kLibraryRefused:
      warn(kNetcdfError, kSiteAutomaticDim);
      return 0;
    case DimensionSearch::kNoSlot:
      break;
  }
  Status = STATUS_TOO_MANY_DIMENSIONS;
  warn(kTooManyDimensions, kSiteAutomaticNoSlot);
  return 0;
}

void warn_two_lengths(const handle_record& record, std::int32_t slot, const std::string& name31,
                      std::int32_t length) {
  send_warning(FreeFormat()
                   .text("Warning DIM ")
                   .integer(slot)
                   .text(", NAME ")
                   .text(trim_right(record.dim_names[slot - 1]))
                   .text(" REDIFINED  by var ")
                   .text(trim_right(name31))
                   .text(" ")
                   .integer(record.dim_lengths[slot - 1])
                   .integer(length)
                   .text(" in ")
                   .text(kQmxIoSource)
                   .text(" line")
                   .integer(kSiteTwoLengths));
}

// The slot of the dimension named `name` (80 characters) of `length`; 0
// after a refusal. The name is compared uncut with the 31-character slot
// names and stored cut to 31 characters.
std::int32_t named_dimension(handle_record& record, const std::string& name,
                             std::int32_t length, const std::string& name31,
                             std::int32_t& Status) {
  for (std::int32_t slot = 1; slot <= kMaxDims; ++slot) {
    if (!equal_trimmed(record.dim_names[slot - 1], name)) continue;
    const std::int32_t held = record.dim_lengths[slot - 1];
    if (held == length && held > 0) return slot;
    if (held != length) {
      Status = STATUS_DIMENSION_TWO_LENGTHS;
      warn_two_lengths(record, slot, name31, length);
      return 0;
    }
    break;  // a free slot of that name asked for length 0: define it (refused)
  }
  for (std::int32_t slot = 1; slot <= kMaxDims; ++slot) {
    if (record.dim_lengths[slot - 1] != 0) continue;
    if (!define_dimension(record, slot, name.substr(0, kNameLength), length, Status)) {
      warn(kNetcdfError, kSiteNamedDim);
      return 0;
    }
    return slot;
  }
  Status = STATUS_TOO_MANY_DIMENSIONS;
  warn(kTooManyDimensions, kSiteNamedNoSlot);
  return 0;
}

// The netCDF type of an effective field type; NC_NAT for an unknown one.
nc_type field_nc_type(std::int32_t field_type) {
  switch (field_type) {
    case TYPE_REAL: return NC_FLOAT;
    case TYPE_DOUBLE: return NC_DOUBLE;
    case TYPE_INTEGER:
    case TYPE_LOGICAL: return NC_INT;
    default: return NC_NAT;
  }
}

// The "MemoryOrder" attribute: the file-order letters in upper case.
std::string stored_memory_order(const std::string& order) {
  std::string file_order(kOrderLength, ' ');
  reorder(order, file_order);
  std::string upper(kOrderLength, ' ');
  uppercase(file_order, upper);
  return upper;
}

// Defines the variable and its attributes; the variable's id, or
// kUnusableVarId after a refusal.
int define_variable(const WriteFieldCall& call, const std::array<int, kMaxFieldDims>& dims,
                    std::int32_t& Status) {
  handle_record& record = *call.record;
  const nc_type type = field_nc_type(call.effective_type);
  if (type == NC_NAT) {
    Status = STATUS_TYPE_NOT_FOUND;
    warn("Warning DATA TYPE NOT FOUND in ", kSiteTypeNotFound);
    return kUnusableVarId;
  }
  // The library lists dimensions slowest first.
  const int ndims = call.ndim + 1;
  std::array<int, kMaxFieldDims> nc_dims{};
  for (int p = 0; p < ndims; ++p) nc_dims[p] = dims[ndims - 1 - p];
  const std::string name(trim_right(call.name31));
  int var_id = 0;
  netcdf_err(nc_def_var(record.nc_id, name.c_str(), type, ndims, nc_dims.data(), &var_id),
             Status);
  if (Status != STATUS_OK) {
    send_warning(FreeFormat()
                     .text("ext_ncd_write_field: NetCDF error for ")
                     .text(name)
                     .text(" in ")
                     .text(kQmxIoSource)
                     .text(", line")
                     .integer(kSiteDefineVar));
    return kUnusableVarId;
  }
  const int field_type = call.effective_type;
  netcdf_err(nc_put_att_int(record.nc_id, var_id, kFieldTypeAttName.data(), NC_INT, 1,
                            &field_type),
             Status);
  if (Status != STATUS_OK) {
    warn("ext_ncd_write_field: NetCDF error in ", kSiteFieldTypeAtt);
    return kUnusableVarId;
  }
  const std::string order = stored_memory_order(call.order);
  netcdf_err(nc_put_att_text(record.nc_id, var_id, kMemoryOrderAttName.data(), order.size(),
                             order.data()),
             Status);
  if (Status != STATUS_OK) {
    warn("ext_ncd_write_field: NetCDF error in ", kSiteMemoryOrderAtt);
    return kUnusableVarId;
  }
  return var_id;
}

}  // namespace

void train_field(const WriteFieldCall& call, std::int32_t& Status) {
  handle_record& record = *call.record;
  const std::int32_t slot = take_variable_slot(record, call.name31, Status);
  if (slot == 0) return;

  std::array<int, kMaxFieldDims> dims{};
  for (std::int32_t j = 0; j < call.ndim; ++j) {
    const std::int32_t length = call.lengths[j];
    const std::int32_t dim_slot =
        is_automatic_name(call.dim_names[j])
            ? automatic_dimension(record, length, Status)
            : named_dimension(record, call.dim_names[j], length, call.name31, Status);
    if (dim_slot == 0) return;
    dims[j] = record.dim_ids[dim_slot - 1];
    record.var_dim_lengths[slot - 1][j] = length;
  }
  dims[call.ndim] = record.unlimited_dim_id;

  // Until every step has succeeded the slot keeps kUnusableVarId: a failed
  // training is never written through.
  const int var_id = define_variable(call, dims, Status);
  if (var_id == kUnusableVarId) return;
  record.var_ids[slot - 1] = var_id;
  record.first_operation = false;
  Status = STATUS_OK;
}

}  // namespace tevanor
