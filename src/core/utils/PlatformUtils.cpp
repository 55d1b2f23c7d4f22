/*
 * Answers both layout queries from one process-wide flag, which starts as false.
 */
#include "core/utils/PlatformUtils.hpp"

#include <atomic>

namespace Hob::PlataformUtils {

namespace {
// Relaxed access is enough because no other data is published through this flag.
std::atomic<bool> mobileLayout{false};
}

bool PlatformUtils::IsStandalone() { return !mobileLayout.load(std::memory_order_relaxed); }
bool PlatformUtils::IsMobileBuild() { return mobileLayout.load(std::memory_order_relaxed); }
void PlatformUtils::SetMobileLayout(bool mobile) { mobileLayout.store(mobile, std::memory_order_relaxed); }

}  // namespace Hob::PlataformUtils
