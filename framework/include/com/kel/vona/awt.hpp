#pragma once

/// @file
/// Module com.kel.vona.awt: bitmaps and sizes.

#include <com/kel/vona/lang.hpp>
#include <vona/Sequence.hpp>

namespace com::kel::vona::awt {

/// A width and height in pixels.
struct Size {
    VONA_STRUCT(com.kel.vona.awt.Size)
    Int32 Width = 0;
    Int32 Height = 0;

    bool operator==(const Size&) const = default;
};

/// A decoded image: its pixels as a device-independent bitmap and its transparency mask.
class XBitmap : public lang::XInterface {
public:
    VONA_INTERFACE(com.kel.vona.awt.XBitmap)
    virtual Size getSize() = 0;
    virtual Sequence<Int8> getDIB() = 0;
    virtual Sequence<Int8> getMaskDIB() = 0;
};

} // namespace com::kel::vona::awt
