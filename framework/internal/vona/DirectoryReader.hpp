#pragma once

#include <dirent.h>

namespace com::kel::vona {

// Reads the entries of an open directory, leaving out "." and "..".
class DirectoryReader {
public:
    // Takes over nDirFd, valid or not.
    explicit DirectoryReader(int nDirFd);
    DirectoryReader(const DirectoryReader&) = delete;
    DirectoryReader& operator=(const DirectoryReader&) = delete;
    ~DirectoryReader();

    // 0 when the directory could be opened for reading, else the error.
    int openError() const { return m_nOpenError; }
    // Descriptor of the directory, for the *at calls on its entries.
    int fd() const;
    // The next entry, or nullptr at the end or on an error (see readError).
    const dirent* next();
    int readError() const { return m_nReadError; }

private:
    DIR* m_pDir = nullptr;
    int m_nOpenError = 0;
    int m_nReadError = 0;
};

} // namespace com::kel::vona
