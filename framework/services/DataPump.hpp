#pragma once

#include <com/kel/vona/io.hpp>
#include <vona/Mutex.hpp>
#include <vona/Thread.hpp>
#include <vona/WeakObject.hpp>

#include <vector>

namespace com::kel::vona::io {

// Copies its input stream into its output stream on a thread of its own, inside the kernel
// where both rest on descriptors (XStreamDescriptor), else in large chunks that are handed on as
// read (never copied), and reports to its listeners: started, then closed
// when everything arrived and both streams are closed, or error (the exception) when a stream
// failed, or terminated after terminate(). The output is closed only after a complete copy,
// so that a failed or stopped transfer never commits a partial result.
class DataPump : public WeakObject,
                 public XActiveDataSource,
                 public XActiveDataSink,
                 public XActiveDataControl {
public:
    static constexpr Int32 CHUNK_SIZE = 256 * 1024;
    // At most this much moves between two looks at terminate().
    static constexpr std::size_t KERNEL_CHUNK_SIZE = 8 * 1024 * 1024;

    DataPump() = default;
    ~DataPump() override;

    Any queryInterface(const Type& rType) override;
    VONA_FORWARD_REFCOUNT(WeakObject)

    void setOutputStream(const Reference<XOutputStream>& xStream) override;
    Reference<XOutputStream> getOutputStream() override;
    void setInputStream(const Reference<XInputStream>& xStream) override;
    Reference<XInputStream> getInputStream() override;

    void addListener(const Reference<XStreamListener>& xListener) override;
    void removeListener(const Reference<XStreamListener>& xListener) override;
    // Only the first call starts a copy; a pump without both streams reports an error at once.
    void start() override;
    // Stops the copy before its next chunk; the output is left unclosed.
    void terminate() override;

private:
    enum class State { IDLE, RUNNING, FINISHED };
    enum class Outcome { CLOSED, TERMINATED, FAILED };

    void run(Reference<lang::XInterface> xSelf);
    Outcome copy(Any& rError);
    bool moveInKernel(
        const Reference<XInputStream>& xInput, const Reference<XOutputStream>& xOutput);
    bool terminating();
    void closeInputQuietly();
    void report(Outcome eOutcome, const Any& rError);
    std::vector<Reference<XStreamListener>> takeListeners(bool bFinal);

    Mutex m_aMutex;
    Reference<XInputStream> m_xInput;
    Reference<XOutputStream> m_xOutput;
    std::vector<Reference<XStreamListener>> m_aListeners;
    State m_eState = State::IDLE;
    bool m_bTerminate = false;
    Thread m_aThread;
};

} // namespace com::kel::vona::io
