// The two phases of ext_ncd_write_field: training (dry run) and the
// committed write, with the values derived once at the start of a call.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "model_file_layout.hpp"
#include "qmx_data.hpp"

namespace tevanor {

struct WriteFieldCall {
  std::int32_t data_handle = 0;
  handle_record* record = nullptr;
  std::string order;                // working memory order, 3 characters
  std::int32_t ndim = 0;            // spatial dimensions of the order
  std::int32_t field_type = 0;      // as passed
  std::int32_t effective_type = 0;  // TYPE_REAL for 8-byte reals stored as 4-byte ones
  std::string name31;               // VarName cut or padded to 31 characters
  // Section lengths in file order (entries beyond ndim are 1).
  std::array<std::int32_t, kMaxSpatialDims> lengths{1, 1, 1};
  // Dimension names in file order, 80 characters (blank: automatic).
  std::array<std::string, kMaxSpatialDims> dim_names;
};

// Dry run: takes a data-variable slot, finds or defines the dimensions,
// defines the variable and its "FieldType" and "MemoryOrder" attributes.
void train_field(const WriteFieldCall& call, std::int32_t& Status);

// Committed write (FILE_WRITING) or update (FILE_UPDATING): checks the call
// against the training and writes the section at DateStr.
void write_trained_field(const WriteFieldCall& call, const std::string& DateStr,
                         const void* Field, const std::int32_t* MemoryStart,
                         const std::int32_t* MemoryEnd, const std::int32_t* SectionStart,
                         const std::int32_t* SectionEnd, std::int32_t& Status);

}  // namespace tevanor
