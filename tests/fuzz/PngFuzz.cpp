// Icons are read from themes anyone can install: a broken or hostile PNG
// gives no image or a bounded one whose bitmaps have the sizes they claim.
#include "FuzzInput.hpp"

#include "DesktopBitmap.hpp"
#include "PngImage.hpp"

#include <cstdlib>

using namespace com::kel::vona;
using namespace com::kel::vona::hierarchy;

namespace {

std::size_t stride(int nWidth, int nBits) { return ((std::size_t(nWidth) * nBits + 31) / 32) * 4; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    auto aImage = PngImage::load(fuzz::writeInput("icon.png", pData, nSize));
    if (!aImage)
        return 0;
    int nWidth = aImage->getWidth();
    int nHeight = aImage->getHeight();
    if (nWidth <= 0 || nHeight <= 0 || nWidth > PngImage::MAX_SIDE || nHeight > PngImage::MAX_SIDE
        || aImage->getPixels().size() != std::size_t(nWidth) * nHeight * 4)
        std::abort();
    Reference<DesktopBitmap> xBitmap(new DesktopBitmap(*aImage));
    if (xBitmap->getSize().Width != nWidth || xBitmap->getSize().Height != nHeight)
        std::abort();
    // Both are whole BMP files: their headers and their rows.
    if (std::size_t(xBitmap->getDIB().getLength()) < stride(nWidth, 24) * nHeight + 54
        || std::size_t(xBitmap->getMaskDIB().getLength()) < stride(nWidth, 1) * nHeight + 54)
        std::abort();
    return 0;
}
