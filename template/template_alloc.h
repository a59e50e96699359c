// The template module's heap. Every block a template owns comes from here and goes back here,
// so the module can prove it gives back all it took, and tests can make any one allocation fail.
#pragma once

#include <cstddef>

// A zeroed block of `bytes` (a block of 0 bytes is a real block too); null when the heap refuses.
void* template_alloc(size_t bytes);
// Gives a block back; null is ignored.
void template_free(void* block);

// For tests.
// The n-th allocation from now fails (1 the next one); 0 lets every allocation through.
void template_alloc_fail_at(long n);
// Blocks handed out and not given back.
long template_alloc_live();
// Allocations made since the last template_alloc_fail_at call.
long template_alloc_count();
// Size of the most recent request, refused or not.
size_t template_alloc_last_size();
