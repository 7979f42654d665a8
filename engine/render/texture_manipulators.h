// Named image filters that a texture runs on its pixels before upload.
//
// A texture whose `manipulator` parameter names a filter (by hash) hands its
// working image to every installed manipulator of that name, in installation
// order. A manipulator may replace the pixel buffer, change the size and
// change the texture's filter, wrap, mipmaps and down_scale for this upload
// only (the texture restores them afterwards). The engine provides "c64" and
// "blacktrans"; an application installs the ones it wants at start-up.
#pragma once

#include "engine/foundation/array.h"
#include "engine/foundation/types.h"

namespace KX {

class Texture;

class TextureManipulator {
public:
    // `name` is hashed with GenerateHashFromString; it need not outlive the call.
    explicit TextureManipulator(const char* name);

    // Works on `pixels` (width x height 32-bit RGBA words, allocated with
    // new[]). May replace the buffer: it then delete[]s the old one and stores
    // a new[] buffer and its size in the references.
    virtual void DoApply(Texture* texture, u32& width, u32& height, u32*& pixels) = 0;
    virtual ~TextureManipulator() = default;

    // Runs DoApply.
    void Apply(Texture* texture, u32& width, u32& height, u32*& pixels) {
        DoApply(texture, width, height, pixels);
    }

    u32 name_hash;  // GenerateHashFromString of the name
};

// "c64": nearest filtering without mipmaps, a third / two thirds of the size
// (half the width for small images), box averaged and mapped to the 16-colour
// palette of ImageScaler_C64.
class TextureManipulator_C64 : public TextureManipulator {
public:
    TextureManipulator_C64();
    void DoApply(Texture* texture, u32& width, u32& height, u32*& pixels) override;
};

// "blacktrans": pure black becomes fully transparent; very dark blueish
// colours (red <= 11, green <= 41, blue <= 41) get their blue value as alpha.
class TextureManipulator_BlackTrans : public TextureManipulator {
public:
    TextureManipulator_BlackTrans();
    void DoApply(Texture* texture, u32& width, u32& height, u32*& pixels) override;
};

class TextureManipulators {
public:
    ~TextureManipulators() { Clear(); }

    // Takes ownership of `manipulator` (null is ignored). When the list
    // cannot grow the manipulator is deleted and false returned.
    bool Install(TextureManipulator* manipulator);
    // Deletes every installed manipulator, last first.
    void Clear();
    // When texture->manipulator is not 0, runs DoApply of every installed
    // manipulator whose name_hash equals it, in installation order.
    void Apply(Texture* texture, u32& width, u32& height, u32*& pixels);
    // Number of installed manipulators.
    u32 Count() const { return manipulators.count; }

private:
    Array<TextureManipulator*, DeletePolicy_Delete> manipulators;
};

// The engine's manipulator registry; lives for the whole run and deletes its
// entries at program exit.
extern TextureManipulators texture_manipulators;

}  // namespace KX
