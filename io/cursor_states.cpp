/*
 * Resolves a handle for a cursor operation and checks its file state against the operation's
 * rules. Reading always serves, and updating serves only when the rules allow it. Closed, dry-run
 * and writing states each answer with their own refusal. Any other state is a bad state.
 */
#include "cursor_states.hpp"

#include "ext_ncd_support_routines.hpp"

namespace tevanor {

namespace {

// The call is qualified because this local overload hides the general refuse from unqualified
// lookup.
void refuse(const Refusal& refusal, std::int32_t& Status) {
  tevanor::refuse(refusal.status, refusal.reason, refusal.site, Status);
}

}  // namespace

handle_record* cursor_slot(const CursorRules& rules, std::int32_t DataHandle,
                           std::int32_t& Status) {
  handle_record* record = nullptr;
  getdh(DataHandle, record, Status);
  if (Status != STATUS_OK) {
    warn_status(Status, " in ", rules.lookup_site);
    return nullptr;
  }
  switch (record->file_state) {
    case FILE_CLOSED: refuse(rules.closed, Status); return nullptr;
    case FILE_DRY_RUN: refuse(rules.dry_run, Status); return nullptr;
    case FILE_WRITING: refuse(rules.writing, Status); return nullptr;
    case FILE_READING: return record;
    case FILE_UPDATING:
      if (rules.serves_updating) return record;
      break;
    default: break;
  }
  Status = STATUS_BAD_FILE_STATE;
  warn("Fatal error BAD FILE STATUS in ", rules.bad_state_site);
  return nullptr;
}

}  // namespace tevanor
