#pragma once
// ThreadSanitizer makes every thread of a process several times slower. The
// caps on processor time and the clock that stop runaway work stretch by this
// factor in such a build, so that they still stop only runaway work.

#if defined(__SANITIZE_THREAD__)
#define BRISVUE_THREAD_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define BRISVUE_THREAD_SANITIZED 1
#endif
#endif

#ifdef BRISVUE_THREAD_SANITIZED
inline constexpr int kSanitizerSlowdown = 6;
#else
inline constexpr int kSanitizerSlowdown = 1;
#endif
