#pragma once

#include <com/kel/vona/awt.hpp>
#include <vona/WeakObject.hpp>

#include "PngImage.hpp"

namespace com::kel::vona::hierarchy {

// An icon image as the framework's bitmap. Both byte sequences are complete BMP files (file
// header, BITMAPINFOHEADER, rows bottom-up padded to four bytes): the image as 24-bit colour,
// and its mask as 1 bit per pixel, 1 (white) where the image is transparent (alpha below half)
// and 0 (black) where it shows.
class DesktopBitmap : public WeakObject, public awt::XBitmap {
public:
    explicit DesktopBitmap(const PngImage& rImage);

    Any queryInterface(const Type& rType) override;
    VONA_FORWARD_REFCOUNT(WeakObject)

    awt::Size getSize() override;
    Sequence<Int8> getDIB() override;
    Sequence<Int8> getMaskDIB() override;

private:
    awt::Size m_aSize;
    Sequence<Int8> m_aDIB;
    Sequence<Int8> m_aMaskDIB;
};

} // namespace com::kel::vona::hierarchy
