#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace com::kel::vona::hierarchy {

// A PNG file decoded with libpng into 8-bit blue, green, red, alpha pixels, top row first.
class PngImage {
public:
    // Icons are far smaller; the bound keeps a hostile file from exhausting memory.
    static constexpr int MAX_SIDE = 1024;

    // The decoded image, or nothing when the file is missing, no PNG, broken or too large.
    static std::optional<PngImage> load(const std::string& rPath);

    int getWidth() const { return m_nWidth; }
    int getHeight() const { return m_nHeight; }
    // Four bytes per pixel (B, G, R, A), rows of getWidth() pixels without padding.
    const std::vector<std::uint8_t>& getPixels() const { return m_aPixels; }

private:
    PngImage() = default;

    int m_nWidth = 0;
    int m_nHeight = 0;
    std::vector<std::uint8_t> m_aPixels;
};

} // namespace com::kel::vona::hierarchy
