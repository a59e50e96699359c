/*
 * Wraps calloc and free in counters shared by all callers, which drive the planned failure and the
 * live-block balance.
 */
#include "template/template_alloc.h"

#include <cstdlib>

static long fail_at = 0;
static long allocations = 0;
static long live = 0;
static size_t last_size = 0;

void* template_alloc(size_t bytes)
{
    allocations++;
    last_size = bytes;
    // With fail_at 2 only the second request fails; the third finds the count past it.
    if (fail_at > 0 && allocations == fail_at)
        return nullptr;
    // calloc may return null for zero bytes, which would look like a refusal.
    void* block = std::calloc(1, bytes == 0 ? 1 : bytes);
    if (block != nullptr)
        live++;
    return block;
}

void template_free(void* block)
{
    if (block == nullptr)
        return;
    live--;
    std::free(block);
}

void template_alloc_fail_at(long n)
{
    fail_at = n;
    // Restarting here makes n relative to this call.
    allocations = 0;
}

long template_alloc_live() { return live; }
long template_alloc_count() { return allocations; }
size_t template_alloc_last_size() { return last_size; }
