// A merge sort over a temporary buffer: runs of sixteen pointers are put in order by insertion,
// then runs are merged pairwise, the left run winning ties so that equal keys keep their order.
#include "meshdraw/direct3d/deferred_sort.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace {

constexpr std::ptrdiff_t kRun = 16;

bool Before(const CDeferredTriangle *a, const CDeferredTriangle *b) {
    return a->depthKey < b->depthKey;
}

void InsertionSort(CDeferredTriangle **first, CDeferredTriangle **last) {
    for (CDeferredTriangle **i = first + 1; i < last; ++i) {
        CDeferredTriangle *value = *i;
        CDeferredTriangle **j = i;
        for (; j > first && Before(value, j[-1]); --j)
            *j = j[-1];
        *j = value;
    }
}

} // namespace

void StableSortDeferredTriangles(CDeferredTriangle **first, CDeferredTriangle **last, int32_t) {
    const std::ptrdiff_t n = last - first;
    if (n < 2)
        return;
    for (std::ptrdiff_t i = 0; i < n; i += kRun)
        InsertionSort(first + i, first + std::min(i + kRun, n));
    if (n <= kRun)
        return;
    std::vector<CDeferredTriangle *> buffer(static_cast<size_t>(n));
    CDeferredTriangle **from = first;
    CDeferredTriangle **to = buffer.data();
    for (std::ptrdiff_t width = kRun; width < n; width *= 2) {
        for (std::ptrdiff_t lo = 0; lo < n; lo += 2 * width) {
            const std::ptrdiff_t mid = std::min(lo + width, n);
            const std::ptrdiff_t hi = std::min(lo + 2 * width, n);
            std::ptrdiff_t a = lo, b = mid, k = lo;
            while (a < mid && b < hi)
                to[k++] = Before(from[b], from[a]) ? from[b++] : from[a++];
            while (a < mid)
                to[k++] = from[a++];
            while (b < hi)
                to[k++] = from[b++];
        }
        std::swap(from, to);
    }
    if (from != first)
        std::copy(from, from + n, first);
}
