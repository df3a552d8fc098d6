#pragma once

#include <memory>
#include <string>

#include "Progress.hpp"
#include <com/kel/vona/io.hpp>
#include <vona/WeakObject.hpp>

namespace vdesk {

// Standard output (or any descriptor) as a stream for the provider's data.
class DescriptorOutputStream final : public vona::WeakObject,
                                     public vona::io::XOutputStream,
                                     public vona::io::XStreamDescriptor {
public:
    DescriptorOutputStream(int nDescriptor, std::unique_ptr<Progress> pProgress);

    vona::Any queryInterface(const vona::Type& rType) override;
    VONA_FORWARD_REFCOUNT(WeakObject)

    void writeBytes(const vona::Sequence<vona::Int8>& rData) override;
    void flush() override;
    void closeOutput() override;

    // -1 once a write failed.
    vona::Int32 getDescriptor() override;
    void bypassed(vona::Int64 nBytes) override;

    // The error number of the write that failed, 0 while none has.
    int writeError() const { return m_nWriteError; }

private:
    int m_nDescriptor;
    int m_nWriteError = 0;
    std::unique_ptr<Progress> m_pProgress;
};

// A file or standard input as a stream that the provider writes from.
class DescriptorInputStream final : public vona::WeakObject,
                                    public vona::io::XInputStream,
                                    public vona::io::XStreamDescriptor {
public:
    // Opens the file; "-" is standard input. Throws Failure when it cannot.
    explicit DescriptorInputStream(const std::string& rPath);
    ~DescriptorInputStream() override;

    vona::Any queryInterface(const vona::Type& rType) override;
    VONA_FORWARD_REFCOUNT(WeakObject)

    vona::Int32 readBytes(vona::Sequence<vona::Int8>& rData, vona::Int32 nBytesToRead) override;
    vona::Int32 readSomeBytes(vona::Sequence<vona::Int8>& rData, vona::Int32 nMaxBytes) override;
    void skipBytes(vona::Int32 nBytesToSkip) override;
    vona::Int32 available() override;
    void closeInput() override;

    vona::Int32 getDescriptor() override;
    void bypassed(vona::Int64 nBytes) override;

private:
    vona::Int32 readInto(vona::Int8* pBuffer, vona::Int32 nBytes, bool bWhole);

    int m_nDescriptor;
    std::unique_ptr<Progress> m_pProgress;
};

} // namespace vdesk
