// Icon images as the framework's bitmaps (BMP files for colour and mask).
#include "DesktopBitmap.hpp"

#include <cstdint>
#include <vector>

namespace com::kel::vona::hierarchy {

namespace {

// These two sizes must equal what headers() writes: 2 + 4 + 4 + 4 = 14 bytes, then 40 bytes
// starting with the header's own size.
constexpr std::size_t FILE_HEADER_SIZE = 14;
constexpr std::size_t INFO_HEADER_SIZE = 40;
constexpr std::size_t MASK_PALETTE_SIZE = 2 * 4;
// Alpha 128 still shows, 127 is transparent.
constexpr std::uint8_t OPAQUE_FROM = 128;

// Collects a BMP file front to back. After headers() the caller must append exactly nPaletteSize
// bytes of palette and nImageSize bytes of rows, since the header already states both sizes and
// nothing checks them.
class BmpWriter {
public:
    // Low byte first whatever the host's byte order, as BMP requires: 0x1234 becomes 34 12. Higher
    // bits are dropped.
    void u16(std::uint32_t nValue)
    {
        m_aBytes.push_back(static_cast<std::uint8_t>(nValue));
        m_aBytes.push_back(static_cast<std::uint8_t>(nValue >> 8));
    }
    void u32(std::uint32_t nValue)
    {
        u16(nValue & 0xFFFF);
        u16(nValue >> 16);
    }
    void byte(std::uint8_t nValue) { m_aBytes.push_back(nValue); }

    // The file header and the BITMAPINFOHEADER of an uncompressed, bottom-up image.
    void headers(
        int nWidth, int nHeight, int nBitCount, std::size_t nPaletteSize, std::size_t nImageSize)
    {
        // Where the pixel rows begin: 14 + 40 = 54 for the colour image, 14 + 40 + 8 = 62 for the
        // mask.
        std::size_t nOffset = FILE_HEADER_SIZE + INFO_HEADER_SIZE + nPaletteSize;
        byte('B');
        byte('M');
        u32(static_cast<std::uint32_t>(nOffset + nImageSize));
        u32(0);
        u32(static_cast<std::uint32_t>(nOffset));
        u32(INFO_HEADER_SIZE);
        u32(static_cast<std::uint32_t>(nWidth));
        // A positive height declares the rows bottom-up, which is why both writers below start
        // with the last row.
        u32(static_cast<std::uint32_t>(nHeight));
        u16(1);
        u16(static_cast<std::uint32_t>(nBitCount));
        u32(0); // no compression
        u32(static_cast<std::uint32_t>(nImageSize));
        u32(2835); // 72 dots per inch, in dots per metre
        u32(2835);
        u32(0);
        u32(0);
    }

    Sequence<Int8> take() const
    {
        return Sequence<Int8>(
            reinterpret_cast<const Int8*>(m_aBytes.data()), static_cast<Int32>(m_aBytes.size()));
    }

    // Open to maskBmp, which appends whole rows at once.
    std::vector<std::uint8_t> m_aBytes;
};

// Bytes in a row, rounded up to a multiple of four. Five pixels of 24 bits are 120 bits: (120 +
// 31) / 32 = 4 words, so 16 bytes.
std::size_t rowStride(int nWidth, int nBitCount)
{
    return ((static_cast<std::size_t>(nWidth) * nBitCount + 31) / 32) * 4;
}

Sequence<Int8> colourBmp(const PngImage& rImage)
{
    const int nWidth = rImage.getWidth();
    const int nHeight = rImage.getHeight();
    const std::size_t nStride = rowStride(nWidth, 24);
    BmpWriter aWriter;
    aWriter.headers(nWidth, nHeight, 24, 0, nStride * nHeight);
    const std::uint8_t* pPixels = rImage.getPixels().data();
    for (int y = nHeight - 1; y >= 0; --y) {
        const std::uint8_t* pRow = pPixels + static_cast<std::size_t>(y) * nWidth * 4;
        for (int x = 0; x < nWidth; ++x) {
            // BMP reads these three bytes as blue, green and red, so they go out in their stored
            // order. The fourth, alpha, matters only to the mask.
            aWriter.byte(pRow[x * 4]);
            aWriter.byte(pRow[x * 4 + 1]);
            aWriter.byte(pRow[x * 4 + 2]);
        }
        // Five pixels fill 15 of 16 bytes, so one zero follows.
        for (std::size_t nPad = static_cast<std::size_t>(nWidth) * 3; nPad < nStride; ++nPad)
            aWriter.byte(0);
    }
    return aWriter.take();
}

Sequence<Int8> maskBmp(const PngImage& rImage)
{
    const int nWidth = rImage.getWidth();
    const int nHeight = rImage.getHeight();
    const std::size_t nStride = rowStride(nWidth, 1);
    BmpWriter aWriter;
    aWriter.headers(nWidth, nHeight, 1, MASK_PALETTE_SIZE, nStride * nHeight);
    aWriter.u32(0x00000000); // index 0: black, shown
    aWriter.u32(0x00FFFFFF); // index 1: white, transparent
    const std::uint8_t* pPixels = rImage.getPixels().data();
    for (int y = nHeight - 1; y >= 0; --y) {
        const std::uint8_t* pRow = pPixels + static_cast<std::size_t>(y) * nWidth * 4;
        // Starting from zeros leaves shown pixels and the padding at index 0.
        std::vector<std::uint8_t> aRow(nStride, 0);
        // The leftmost pixel is the highest bit: x = 10 sets 0x80 >> 2 = 0x20 in byte 1.
        for (int x = 0; x < nWidth; ++x)
            if (pRow[x * 4 + 3] < OPAQUE_FROM)
                aRow[static_cast<std::size_t>(x) / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        aWriter.m_aBytes.insert(aWriter.m_aBytes.end(), aRow.begin(), aRow.end());
    }
    return aWriter.take();
}

} // namespace

// Both files are built here, so the getters never need rImage again.
DesktopBitmap::DesktopBitmap(const PngImage& rImage)
    : m_aSize { rImage.getWidth(), rImage.getHeight() }
    , m_aDIB(colourBmp(rImage))
    , m_aMaskDIB(maskBmp(rImage))
{
}

Any DesktopBitmap::queryInterface(const Type& rType)
{
    Any aAnswer = queryInterfaces(rType, static_cast<awt::XBitmap*>(this));
    return aAnswer.hasValue() ? aAnswer : WeakObject::queryInterface(rType);
}

awt::Size DesktopBitmap::getSize() { return m_aSize; }

Sequence<Int8> DesktopBitmap::getDIB() { return m_aDIB; }

Sequence<Int8> DesktopBitmap::getMaskDIB() { return m_aMaskDIB; }

} // namespace com::kel::vona::hierarchy
