// KX::Array — growable array with an ownership rule chosen by policy.
//
// The array holds `count` elements in storage grown in steps of 32 elements.
// When it is cleared or destroyed, the delete policy decides what happens to
// each element, visiting them from the last to the first:
//   DeletePolicy_Delete   `delete` each (null elements are skipped),
//   DeletePolicy_Release  `Release()` each (reference-counted elements),
//   DeletePolicy_NoDelete nothing (the array only refers to the elements).
// Then the storage is freed and count and capacity become 0. Elements are
// stored by value (pointers, or trivially copyable values with NoDelete).
// Appending never checks for duplicates (UniquePolicy_UniqueDontCare); a
// failed allocation leaves the array as it was and the element is not added.
#pragma once

#include <cstring>
#include <type_traits>

#include "engine/foundation/alloc_policy.h"
#include "engine/foundation/types.h"

namespace KX {

struct DeletePolicy_Delete {
    template <typename T>
    static void Destroy(T* element) { delete element; }
};

struct DeletePolicy_Release {
    template <typename T>
    static void Destroy(T* element) {
        if (element)
            element->Release();
    }
};

struct DeletePolicy_NoDelete {
    template <typename T>
    static void Destroy(const T&) {}
};

struct UniquePolicy_UniqueDontCare {};

template <typename T, typename DeletePolicy = DeletePolicy_NoDelete,
          typename UniquePolicy = UniquePolicy_UniqueDontCare,
          typename AllocPolicy = AllocPolicy_Malloc<T, 32>>
class Array : public AllocPolicy {
    static_assert(std::is_trivially_copyable<T>::value,
                  "Array elements are moved with memcpy/realloc");

public:
    Array() = default;
    ~Array() override { Clear(); }

    // Appends `element`. Returns false (and adds nothing) when the storage
    // cannot grow.
    bool Add(const T& element) {
        if (count >= this->capacity && !this->Reserve(count))
            return false;
        this->buffer[count++] = element;
        return true;
    }

    // Inserts `element` before position `index` (index >= count appends).
    bool Insert(u32 index, const T& element) {
        if (index >= count)
            return Add(element);
        if (count >= this->capacity && !this->Reserve(count))
            return false;
        std::memmove(this->buffer + index + 1, this->buffer + index, (count - index) * sizeof(T));
        this->buffer[index] = element;
        ++count;
        return true;
    }

    // Removes the element at `index` without applying the delete policy and
    // keeps the order of the rest. Out-of-range indices are ignored.
    void RemoveAt(u32 index) {
        if (index >= count)
            return;
        std::memmove(this->buffer + index, this->buffer + index + 1, (count - index - 1) * sizeof(T));
        --count;
    }

    // Removes the element at `index` by moving the last element into its place
    // (order not kept, O(1)); the delete policy is not applied.
    void RemoveAtSwap(u32 index) {
        if (index >= count)
            return;
        this->buffer[index] = this->buffer[count - 1];
        --count;
    }

    // Index of the first element equal to `element`, or -1.
    int IndexOf(const T& element) const {
        for (u32 i = 0; i < count; ++i)
            if (this->buffer[i] == element)
                return static_cast<int>(i);
        return -1;
    }

    // Applies the delete policy to every element, last to first, then frees
    // the storage.
    void Clear() {
        for (u32 i = count; i > 0; --i)
            DeletePolicy::Destroy(this->buffer[i - 1]);
        count = 0;
        this->FreeStorage();
    }

    // Forgets every element without applying the delete policy; storage is kept.
    void Reset() { count = 0; }

    // Element access; precondition: index < count. References live until the
    // array next grows or is cleared.
    T& operator[](u32 index) { return this->buffer[index]; }
    const T& operator[](u32 index) const { return this->buffer[index]; }
    T* begin() { return this->buffer; }
    T* end() { return this->buffer + count; }
    const T* begin() const { return this->buffer; }
    const T* end() const { return this->buffer + count; }

    u32 Count() const { return count; }

    u32 count = 0;
};

}  // namespace KX
