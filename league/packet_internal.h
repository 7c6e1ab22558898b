// The packet codec's limits, for the codec and its tests.
#pragma once

#include "league/packet.h"

#include <cstddef>
#include <cstdint>

namespace league {

// A packet made more than this far ahead of the receiver's clock is refused.
inline constexpr std::int64_t kFutureAllowance = std::int64_t{24} * 3600;

// Names longer than a length byte holds are cut there.
inline constexpr std::size_t kMaxNameBytes = 255;

} // namespace league
