#include "core/gen/wide_forms.h"

#include <atomic>

#include "core/gen/gen_wide.h"

namespace quarrow {

// Built for the baseline processor: the check must run before any AVX-512 code.
bool wide::supported() {
#if defined(__x86_64__)
    return wide::kBuilt && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
           __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl") &&
           __builtin_cpu_supports("avx512vbmi");
#else
    return false;
#endif
}

namespace {

std::atomic<bool>& wideForms() {
    static std::atomic<bool> on{wide::supported()};
    return on;
}

} // namespace

bool useWideForms(bool on) { return wideForms().exchange(on && wide::supported()); }

bool wideFormsOn() { return wideForms().load(std::memory_order_relaxed); }

} // namespace quarrow
