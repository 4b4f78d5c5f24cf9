#pragma once
// The one spelling of a function built into every caller whatever the
// compiler's size heuristics say, for the few steps where a profile showed
// the call costing more than the step; each use says why in one line and
// names the benchmark that shows it. A build without NDEBUG (Debug, the
// sanitizer builds) gets plain `inline`, so a debugger steps into the
// function and those builds compile as they would.

#ifdef NDEBUG
#define VM_ALWAYS_INLINE [[gnu::always_inline]] inline
#else
#define VM_ALWAYS_INLINE inline
#endif
