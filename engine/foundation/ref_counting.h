// KX::RefCounting — intrusive reference count.
//
// A new object holds one reference (count 1). AddRef() takes another;
// Release() gives one back and deletes the object through its virtual
// destructor when the count drops to 0 or below. Never delete a counted
// object directly while others may still hold references.
#pragma once

#include "engine/foundation/types.h"

namespace KX {

class RefCounting {
public:
    RefCounting() = default;
    virtual ~RefCounting() = default;
    RefCounting(const RefCounting&) = delete;
    RefCounting& operator=(const RefCounting&) = delete;

    void AddRef() { ++reference_count; }
    // Returns the count left; when that is 0 or below the object is gone.
    s32 Release() {
        s32 left = --reference_count;
        if (left <= 0)
            delete this;
        return left;
    }
    s32 ReferenceCount() const { return reference_count; }

private:
    s32 reference_count = 1;
};

}  // namespace KX
