#pragma once
// A vector whose element storage starts on a 64-byte boundary, for the arrays that the
// per-processor mesh routines read in aligned blocks.
//
// The storage of n elements of size S is carved from one larger block of (n + k)·S bytes, where k
// is the smallest count with k·S >= 63 + sizeof(void*): room to round the start up to a multiple
// of 64 and to keep the block's own address in the bytes just past the n-th element, where the
// release reads it back. Elements are raw storage: the element type must need no construction.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>

template <class T> class AlignedVector {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                  "aligned vector elements are raw storage");

public:
    static constexpr std::size_t kAlignment = 64;
    // Extra elements reserved past the capacity for the alignment slack and the block address.
    static constexpr std::size_t kExtra = (kAlignment - 1 + sizeof(void *) + sizeof(T) - 1) / sizeof(T);

    AlignedVector() = default;
    AlignedVector(const AlignedVector &) = delete;
    AlignedVector &operator=(const AlignedVector &) = delete;
    ~AlignedVector() { Release(); }

    // Storage for n elements starting on a 64-byte boundary; throws std::bad_alloc when the size
    // cannot be had.
    static T *Allocate(std::size_t n) {
        if (n > std::numeric_limits<std::size_t>::max() / sizeof(T) - kExtra)
            throw std::bad_array_new_length();
        char *block = static_cast<char *>(::operator new((n + kExtra) * sizeof(T)));
        const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(block);
        char *start = block + ((kAlignment - address % kAlignment) % kAlignment);
        std::memcpy(start + n * sizeof(T), &block, sizeof(block));
        return reinterpret_cast<T *>(start);
    }

    // Frees the block of storage that Allocate(capacity) returned; a null array frees nothing.
    static void Deallocate(T *array, std::size_t capacity) {
        if (!array)
            return;
        char *block;
        std::memcpy(&block, reinterpret_cast<char *>(array) + capacity * sizeof(T), sizeof(block));
        ::operator delete(block);
    }

    // Frees the storage (the capacity is capacityEnd - begin) and empties the vector.
    void Release() {
        Deallocate(begin, static_cast<std::size_t>(capacityEnd - begin));
        begin = end = capacityEnd = nullptr;
    }

    // The forms by element size.
    static T *Allocate16(std::size_t n) requires(sizeof(T) == 16) { return Allocate(n); }
    static T *Allocate48(std::size_t n) requires(sizeof(T) == 48) { return Allocate(n); }
    static T *Allocate64(std::size_t n) requires(sizeof(T) == 64) { return Allocate(n); }
    void Release1() requires(sizeof(T) == 1) { Release(); }
    void Release2() requires(sizeof(T) == 2) { Release(); }
    void Release4() requires(sizeof(T) == 4) { Release(); }
    void Release8() requires(sizeof(T) == 8) { Release(); }
    void Release12() requires(sizeof(T) == 12) { Release(); }
    void Release16() requires(sizeof(T) == 16) { Release(); }
    void Release48() requires(sizeof(T) == 48) { Release(); }
    void Release136() requires(sizeof(T) == 136) { Release(); }
    static void Deallocate1(T *array, std::size_t capacity) requires(sizeof(T) == 1) {
        Deallocate(array, capacity);
    }
    static void Deallocate4(T *array, std::size_t capacity) requires(sizeof(T) == 4) {
        Deallocate(array, capacity);
    }
    static void Deallocate2(T *array, std::size_t capacity) requires(sizeof(T) == 2) {
        Deallocate(array, capacity);
    }
    static void Deallocate8(T *array, std::size_t capacity) requires(sizeof(T) == 8) {
        Deallocate(array, capacity);
    }
    static void Deallocate16(T *array, std::size_t capacity) requires(sizeof(T) == 16) {
        Deallocate(array, capacity);
    }
    static void Deallocate48(T *array, std::size_t capacity) requires(sizeof(T) == 48) {
        Deallocate(array, capacity);
    }
    static void Deallocate64(T *array, std::size_t capacity) requires(sizeof(T) == 64) {
        Deallocate(array, capacity);
    }

    std::size_t Size() const { return static_cast<std::size_t>(end - begin); }
    std::size_t Capacity() const { return static_cast<std::size_t>(capacityEnd - begin); }

    T *begin = nullptr;
    T *end = nullptr;
    T *capacityEnd = nullptr;
};
