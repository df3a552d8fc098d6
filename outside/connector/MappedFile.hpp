#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace com::kel::vona::hierarchy {

// A file that other programs write (a cache beside the data it sums up), mapped read-only. Its
// bytes are anyone's to write, so every read is checked against its size; numbers are
// big-endian.
class MappedFile {
public:
    // The file mapped, or nothing when it is no regular file we can read, is shorter than nLeast
    // or longer than nMost bytes, or was changed before rNotBefore (the data it sums up is newer).
    static std::optional<MappedFile> open(const std::string& rPath, std::size_t nLeast,
        std::size_t nMost, const struct timespec& rNotBefore);

    MappedFile(MappedFile&& rOther) noexcept;
    MappedFile& operator=(MappedFile&&) = delete;
    ~MappedFile();

    std::size_t size() const { return m_nSize; }
    // Defined here: a lookup in a cache reads a few dozen numbers.
    bool readU16(std::uint32_t nOffset, std::uint16_t& rValue) const
    {
        if (std::size_t(nOffset) + 2 > m_nSize)
            return false;
        rValue = static_cast<std::uint16_t>(m_pData[nOffset] << 8 | m_pData[nOffset + 1]);
        return true;
    }
    bool readU32(std::uint32_t nOffset, std::uint32_t& rValue) const
    {
        if (std::size_t(nOffset) + 4 > m_nSize)
            return false;
        const unsigned char* p = m_pData + nOffset;
        rValue = std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8
            | p[3];
        return true;
    }
    // The NUL-terminated text at the offset, or nothing when it would run past the end.
    bool readString(std::uint32_t nOffset, std::string_view& rText) const;
    // How the NUL-terminated text at the offset sorts against aText (below 0, 0 or above, as
    // strcmp), without looking past the first byte where they differ; false when the text runs
    // past the end of the file before that.
    bool compareString(std::uint32_t nOffset, std::string_view aText, int& rOrder) const;
    // Whether nCount entries of nEach bytes from nOffset lie within the file.
    bool holds(std::uint32_t nOffset, std::uint32_t nCount, std::size_t nEach) const
    {
        return std::uint64_t(nOffset) + std::uint64_t(nCount) * nEach <= m_nSize;
    }

private:
    MappedFile(const unsigned char* pData, std::size_t nSize);

    const unsigned char* m_pData;
    std::size_t m_nSize;
};

} // namespace com::kel::vona::hierarchy
