// Icon bitmaps decoded from PNG files: colours as a 24-bit BMP, transparency as a 1-bit mask.
#include "outside/connector/ConnectorAccess.hpp"
#include "support/TempTree.hpp"

#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>

#include <cstdint>
#include <vector>

using namespace com::kel::vona;
using namespace com::kel::vona::test;

namespace {

// Writes an RGBA image, rows top first.
std::string writePng(const TempTree& rTree, const std::string& rName, int nWidth, int nHeight,
    const std::vector<std::uint8_t>& rRgba)
{
    png_image aImage {};
    aImage.version = PNG_IMAGE_VERSION;
    aImage.width = static_cast<png_uint_32>(nWidth);
    aImage.height = static_cast<png_uint_32>(nHeight);
    aImage.format = PNG_FORMAT_RGBA;
    const std::string aPath = rTree.path(rName);
    EXPECT_TRUE(png_image_write_to_file(&aImage, aPath.c_str(), 0, rRgba.data(), 0, nullptr))
        << aImage.message;
    return aPath;
}

std::uint32_t le32(const Sequence<Int8>& rBytes, int nOffset)
{
    std::uint32_t nValue = 0;
    for (int i = 3; i >= 0; --i)
        nValue = (nValue << 8) | static_cast<std::uint8_t>(rBytes[nOffset + i]);
    return nValue;
}

std::uint8_t at(const Sequence<Int8>& rBytes, std::uint32_t nOffset)
{
    return static_cast<std::uint8_t>(rBytes[static_cast<Int32>(nOffset)]);
}

} // namespace

TEST(Bitmap, DecodesColoursAndMaskFromAlpha)
{
    TempTree aTree;
    // Top row: opaque red, half-transparent green, clear blue; bottom row: opaque white,
    // nearly clear black, opaque grey.
    const std::vector<std::uint8_t> aRgba { 255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 255, 255,
        255, 255, 0, 0, 0, 10, 100, 100, 100, 255 };
    const std::string aPath = writePng(aTree, "icon.png", 3, 2, aRgba);
    Reference<awt::XBitmap> xBitmap = makeConnector()->getBitmap(text(aPath));
    ASSERT_TRUE(xBitmap.is());
    EXPECT_EQ(xBitmap->getSize().Width, 3);
    EXPECT_EQ(xBitmap->getSize().Height, 2);

    Sequence<Int8> aDib = xBitmap->getDIB();
    ASSERT_GE(aDib.getLength(), 54);
    EXPECT_EQ(aDib[0], 'B');
    EXPECT_EQ(aDib[1], 'M');
    EXPECT_EQ(le32(aDib, 2), static_cast<std::uint32_t>(aDib.getLength()));
    EXPECT_EQ(le32(aDib, 18), 3u); // width
    EXPECT_EQ(le32(aDib, 22), 2u); // height, positive: bottom row first
    EXPECT_EQ(le32(aDib, 28) & 0xFFFF, 24u); // bits per pixel
    const std::uint32_t nPixels = le32(aDib, 10);
    const std::uint32_t nStride = 12; // 9 bytes of pixels, padded to 4
    EXPECT_EQ(static_cast<std::uint32_t>(aDib.getLength()), nPixels + 2 * nStride);
    const std::uint8_t aExpected[2][9] = {
        { 255, 255, 255, 0, 0, 0, 100, 100, 100 }, // bottom row, blue-green-red per pixel
        { 0, 0, 255, 0, 255, 0, 255, 0, 0 }, // top row
    };
    for (std::uint32_t nRow = 0; nRow < 2; ++nRow)
        for (std::uint32_t i = 0; i < 9; ++i)
            EXPECT_EQ(at(aDib, nPixels + nRow * nStride + i), aExpected[nRow][i])
                << "row " << nRow << " byte " << i;

    Sequence<Int8> aMask = xBitmap->getMaskDIB();
    ASSERT_GE(aMask.getLength(), 62);
    EXPECT_EQ(le32(aMask, 28) & 0xFFFF, 1u);
    const std::uint32_t nBits = le32(aMask, 10);
    EXPECT_EQ(le32(aMask, nBits - 4), 0x00FFFFFFu); // palette entry 1: white, transparent
    ASSERT_EQ(static_cast<std::uint32_t>(aMask.getLength()), nBits + 2 * 4);
    EXPECT_EQ(at(aMask, nBits), 0b01000000); // bottom row: only the nearly clear pixel
    EXPECT_EQ(at(aMask, nBits + 4), 0b00100000); // top row: half alpha still shows
}

TEST(Bitmap, BrokenOrUnsuitableFilesGiveNoBitmap)
{
    TempTree aTree;
    const std::vector<std::uint8_t> aPixel { 1, 2, 3, 255 };
    const std::string aGood = writePng(aTree, "good.png", 1, 1, aPixel);
    const std::string aWhole = aTree.readFile("good.png");
    aTree.writeFile("truncated.png", aWhole.substr(0, aWhole.size() / 2));
    aTree.writeFile("garbage.png", "\x89PNG\r\n\x1a\n this is no image at all");
    aTree.writeFile("empty.png", "");
    writePng(aTree, "too-wide.png", 2000, 1, std::vector<std::uint8_t>(2000 * 4, 7));
    aTree.makeDir("folder.png");
    ASSERT_EQ(::mkfifo(aTree.path("pipe.png").c_str(), 0600), 0); // must not block

    auto xConnector = makeConnector();
    ASSERT_TRUE(xConnector->getBitmap(text(aGood)).is());
    for (const char* pName : { "truncated.png", "garbage.png", "empty.png", "too-wide.png",
             "folder.png", "pipe.png", "missing.png" })
        EXPECT_FALSE(xConnector->getBitmap(text(aTree.path(pName))).is()) << pName;
    EXPECT_FALSE(xConnector->getBitmap(u"").is());
    EXPECT_FALSE(xConnector->getBitmap(u"good.png").is()); // relative names mean nothing here
}
