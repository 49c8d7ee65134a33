/*
 * Replaces the global operator new and delete so that heap use can be counted per thread. The new
 * forms go through Allocate and the delete forms through Free, which bump thread-local totals that
 * only grow. A ScopedAllocationCounter snapshots those totals and reports the difference, so
 * counters can nest, and each must be read on the thread that started it.
 */
#include "tests/alloc/counting_allocator.h"

#include <execinfo.h>
#include <unistd.h>

#include <cstdlib>
#include <new>

namespace {

thread_local size_t t_allocs = 0;
thread_local size_t t_bytes = 0;
thread_local size_t t_frees = 0;
// Number of counters on this thread with tracing on, not a flag: when one of two stops, the other
// still gets its backtraces.
thread_local int t_trace = 0;
thread_local bool t_inTrace = false;

// Formats by hand into a stack buffer and writes straight to descriptor 2, since streams or
// strings could allocate here.
void Trace(size_t size) {
  if (t_trace <= 0 || t_inTrace) return;
  t_inTrace = true;  // backtrace() may allocate on its first call; do not recurse into tracing
  char line[64];
  int n = 0;
  const char* prefix = "allocation of ";
  while (prefix[n]) line[n] = prefix[n], ++n;
  char digits[24];
  int d = 0;
  // Digits come out lowest first, so 120 is stored as 0, 2, 1 and copied out backwards; do-while
  // gives zero one digit.
  do {
    digits[d++] = char('0' + size % 10);
    size /= 10;
  } while (size && d < 23);
  while (d) line[n++] = digits[--d];
  line[n++] = '\n';
  (void)!write(2, line, size_t(n));
  void* frames[32];
  int count = backtrace(frames, 32);
  backtrace_symbols_fd(frames, count, 2);
  t_inTrace = false;
}

// Plain forms pass alignment 0 and so take malloc. A zero size becomes one byte, and is counted as
// such, because new must return a non-null pointer. Failed requests leave the totals unchanged.
void* Allocate(size_t size, size_t alignment, bool nothrow) {
  if (size == 0) size = 1;
  void* p = nullptr;
  if (alignment > alignof(std::max_align_t)) {
    if (posix_memalign(&p, alignment, size) != 0) p = nullptr;
  } else {
    p = std::malloc(size);
  }
  if (!p) {
    // The nothrow forms are noexcept, so throwing here would terminate the program.
    if (nothrow) return nullptr;
    throw std::bad_alloc();
  }
  ++t_allocs;
  t_bytes += size;
  Trace(size);
  return p;
}

// Memory from malloc and posix_memalign is both released by free, so the delete forms can ignore
// size and alignment.
void Free(void* p) {
  if (!p) return;
  ++t_frees;
  std::free(p);
}

}  // namespace

void* operator new(size_t n) { return Allocate(n, 0, false); }
void* operator new[](size_t n) { return Allocate(n, 0, false); }
void* operator new(size_t n, const std::nothrow_t&) noexcept { return Allocate(n, 0, true); }
void* operator new[](size_t n, const std::nothrow_t&) noexcept { return Allocate(n, 0, true); }
void* operator new(size_t n, std::align_val_t a) { return Allocate(n, size_t(a), false); }
void* operator new[](size_t n, std::align_val_t a) { return Allocate(n, size_t(a), false); }
void* operator new(size_t n, std::align_val_t a, const std::nothrow_t&) noexcept { return Allocate(n, size_t(a), true); }
void* operator new[](size_t n, std::align_val_t a, const std::nothrow_t&) noexcept { return Allocate(n, size_t(a), true); }
void operator delete(void* p) noexcept { Free(p); }
void operator delete[](void* p) noexcept { Free(p); }
void operator delete(void* p, size_t) noexcept { Free(p); }
void operator delete[](void* p, size_t) noexcept { Free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Free(p); }
void operator delete(void* p, std::align_val_t) noexcept { Free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { Free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { Free(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { Free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { Free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { Free(p); }

namespace tv::test {

ScopedAllocationCounter::ScopedAllocationCounter() { Restart(); }
ScopedAllocationCounter::~ScopedAllocationCounter() { SetTrace(false); }

void ScopedAllocationCounter::Restart() {
  startAllocs_ = t_allocs;
  startBytes_ = t_bytes;
  startFrees_ = t_frees;
}

size_t ScopedAllocationCounter::allocations() const { return t_allocs - startAllocs_; }
size_t ScopedAllocationCounter::bytes() const { return t_bytes - startBytes_; }
size_t ScopedAllocationCounter::deallocations() const { return t_frees - startFrees_; }

void ScopedAllocationCounter::SetTrace(bool on) {
  // Repeated calls with the same value must not shift the shared count; this also makes the
  // destructor's call harmless when tracing was never on.
  if (on == tracing_) return;
  tracing_ = on;
  t_trace += on ? 1 : -1;
}

size_t ThreadAllocations() { return t_allocs; }

}  // namespace tv::test
