// PNG files decoded with libpng into 8-bit BGRA pixels.
#include "PngImage.hpp"

#include <png.h>

#include <vona/BoundedReader.hpp>

namespace com::kel::vona::hierarchy {

namespace {

// Well above what the largest allowed image compresses to.
constexpr std::size_t FILE_LIMIT = 16 * 1024 * 1024;

// Frees libpng's reading state however the decoding ends.
class ImageGuard {
public:
    explicit ImageGuard(png_image& rImage)
        : m_rImage(rImage)
    {
    }
    ~ImageGuard() { png_image_free(&m_rImage); }
    ImageGuard(const ImageGuard&) = delete;
    ImageGuard& operator=(const ImageGuard&) = delete;

private:
    png_image& m_rImage;
};

} // namespace

std::optional<PngImage> PngImage::load(const std::string& rPath)
{
    std::optional<std::string> aData
        = BoundedReader::readWhole(rPath, FILE_LIMIT, BoundedReader::Links::Follow);
    if (!aData || aData->empty())
        return std::nullopt;
    png_image aImage {};
    aImage.version = PNG_IMAGE_VERSION;
    ImageGuard aGuard(aImage);
    // The simplified interface reports every decoding error by its result, never by a jump
    // out of this function.
    if (!png_image_begin_read_from_memory(&aImage, aData->data(), aData->size()))
        return std::nullopt;
    if (aImage.width == 0 || aImage.height == 0 || aImage.width > MAX_SIDE
        || aImage.height > MAX_SIDE)
        return std::nullopt;
    aImage.format = PNG_FORMAT_BGRA;
    PngImage aResult;
    aResult.m_nWidth = static_cast<int>(aImage.width);
    aResult.m_nHeight = static_cast<int>(aImage.height);
    aResult.m_aPixels.resize(PNG_IMAGE_SIZE(aImage));
    if (!png_image_finish_read(&aImage, nullptr, aResult.m_aPixels.data(), 0, nullptr))
        return std::nullopt;
    return aResult;
}

} // namespace com::kel::vona::hierarchy
