// The outcome an ad callback receives.
#pragma once
#include <cstdint>

namespace Kf {

enum class ADResult : int32_t { NotReady = -1, Success = 0, Failed = 1 };

}  // namespace Kf
