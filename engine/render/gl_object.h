// KX::GLObject — base of every resource payload backed by an OpenGL object
// (textures, fonts).
//
// A GLObject is reference counted (count 1 after construction). `id` is the
// OpenGL object name, 0 while not created. Sleep() releases the OpenGL side
// only; the owner (the resource registry) rebuilds it on wake-up.
#pragma once

#include "engine/foundation/ref_counting.h"
#include "engine/foundation/types.h"

namespace KX {

class ResourceParameter;

class GLObject : public RefCounting {
public:
    GLObject() = default;
    ~GLObject() override = default;

    // Releases the OpenGL object; afterwards IsCreated() is false.
    virtual void Delete() = 0;
    // Releases what the object holds on the GPU (calls Delete()).
    virtual void Sleep() { Delete(); }
    // True while the OpenGL object exists (`id` is not 0).
    virtual bool IsCreated() const { return id != 0; }
    // Obtains the OpenGL object; true on success.
    virtual bool Create() = 0;
    // Makes the object current for drawing.
    virtual void Bind() = 0;
    // Reads resource parameters (`count` entries of `parameters`, which may be
    // null when count is 0). The base ignores them.
    virtual void ApplyParameters(const ResourceParameter* parameters, unsigned count) {
        (void)parameters;
        (void)count;
    }

    u32 id = 0;  // OpenGL object name; 0 = not created
};

}  // namespace KX
