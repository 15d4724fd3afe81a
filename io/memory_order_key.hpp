// The key by which a memory order is recognised: its first three
// characters (blank-padded), lowered, without trailing blanks.
#pragma once

#include <string>
#include <string_view>

namespace tevanor {

std::string memory_order_key(std::string_view MemoryOrder);

}  // namespace tevanor
