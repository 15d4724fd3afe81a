// The file-state dispatch of the reader's cursor operations and of the
// variable information: which states serve, and the status, warning and
// site of each refusal.
#pragma once

#include <cstdint>
#include <string_view>

#include "qmx_data.hpp"

namespace tevanor {

struct Refusal {
  std::int32_t status;
  std::string_view reason;
  std::int32_t site;
};

// How a cursor operation answers each file state: FILE_READING always
// serves; FILE_UPDATING serves when `serves_updating`; any other state is
// refused as a bad state.
struct CursorRules {
  std::int32_t lookup_site;
  Refusal closed, dry_run, writing;
  bool serves_updating;
  std::int32_t bad_state_site;
};

inline constexpr std::string_view kNotOpenedReason = "Warning FILE NOT OPENED in ";
inline constexpr std::string_view kDryRunReadReason = "Warning DRYRUN READ in ";
inline constexpr std::string_view kReadWriteOnlyReason = "Warning READ WRITE ONLY FILE in ";
inline constexpr std::string_view kNotCommittedReason = "Warning FILE NOT COMMITTED in ";

// Looks the handle up and checks the state; answers the slot to serve, or
// nullptr after the refusal's status and warning.
handle_record* cursor_slot(const CursorRules& rules, std::int32_t DataHandle,
                           std::int32_t& Status);

}  // namespace tevanor
