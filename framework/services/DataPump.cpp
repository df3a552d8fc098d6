// The data pump: copies an input stream into an output stream on a thread of its own.
#include "DataPump.hpp"

#include "CaughtException.hpp"

#include <vona/DescriptorCopy.hpp>

#include <algorithm>

namespace com::kel::vona::io {

DataPump::~DataPump() = default;

Any DataPump::queryInterface(const Type& rType)
{
    Any aAnswer = queryInterfaces(rType, static_cast<XActiveDataSource*>(this),
        static_cast<XActiveDataSink*>(this), static_cast<XActiveDataControl*>(this));
    return aAnswer.hasValue() ? aAnswer : WeakObject::queryInterface(rType);
}

void DataPump::setOutputStream(const Reference<XOutputStream>& xStream)
{
    Guard aGuard(m_aMutex);
    m_xOutput = xStream;
}

Reference<XOutputStream> DataPump::getOutputStream()
{
    Guard aGuard(m_aMutex);
    return m_xOutput;
}

void DataPump::setInputStream(const Reference<XInputStream>& xStream)
{
    Guard aGuard(m_aMutex);
    m_xInput = xStream;
}

Reference<XInputStream> DataPump::getInputStream()
{
    Guard aGuard(m_aMutex);
    return m_xInput;
}

void DataPump::addListener(const Reference<XStreamListener>& xListener)
{
    if (!xListener.is())
        return;
    Guard aGuard(m_aMutex);
    m_aListeners.push_back(xListener);
}

void DataPump::removeListener(const Reference<XStreamListener>& xListener)
{
    Guard aGuard(m_aMutex);
    std::erase_if(
        m_aListeners, [&](const Reference<XStreamListener>& x) { return x == xListener; });
}

void DataPump::start()
{
    ClearableGuard aGuard(m_aMutex);
    if (m_eState != State::IDLE)
        return;
    m_eState = State::RUNNING;
    if (!m_xInput.is() || !m_xOutput.is()) {
        aGuard.clear();
        report(Outcome::FAILED,
            Any(NotConnectedException(u"the pump needs an input and an output stream")));
        return;
    }
    // The copy keeps the pump alive until it has reported its end.
    Reference<lang::XInterface> xSelf(static_cast<XActiveDataControl*>(this));
    if (!m_aThread.create([this, xSelf]() mutable { run(std::move(xSelf)); })) {
        aGuard.clear();
        report(Outcome::FAILED, Any(lang::RuntimeException(u"no thread for the pump")));
    }
}

void DataPump::terminate()
{
    ClearableGuard aGuard(m_aMutex);
    m_bTerminate = true;
    if (m_eState != State::IDLE)
        return;
    // Never started: nothing will run to report the end, so report it here.
    m_eState = State::RUNNING;
    aGuard.clear();
    closeInputQuietly();
    report(Outcome::TERMINATED, Any());
}

void DataPump::run(Reference<lang::XInterface> xSelf)
{
    for (const auto& xListener : takeListeners(false)) {
        try {
            xListener->started();
        } catch (...) {
            // A listener's failure must not stop the transfer.
        }
    }
    Any aError;
    Outcome eOutcome = copy(aError);
    if (eOutcome != Outcome::CLOSED)
        closeInputQuietly();
    report(eOutcome, aError);
    xSelf.clear();
}

DataPump::Outcome DataPump::copy(Any& rError)
{
    Reference<XInputStream> xInput;
    Reference<XOutputStream> xOutput;
    {
        Guard aGuard(m_aMutex);
        xInput = m_xInput;
        xOutput = m_xOutput;
    }
    try {
        if (!moveInKernel(xInput, xOutput))
            return Outcome::TERMINATED;
        for (;;) {
            if (terminating())
                return Outcome::TERMINATED;
            // A fresh buffer per chunk: the output may keep the one it was given.
            Sequence<Int8> aChunk;
            Int32 nRead = xInput->readBytes(aChunk, CHUNK_SIZE);
            if (nRead <= 0)
                break;
            if (aChunk.getLength() > nRead)
                aChunk.realloc(nRead);
            xOutput->writeBytes(aChunk);
        }
        xOutput->closeOutput();
        xInput->closeInput();
        return Outcome::CLOSED;
    } catch (...) {
        rError = currentExceptionAsAny();
        return Outcome::FAILED;
    }
}

bool DataPump::terminating()
{
    Guard aGuard(m_aMutex);
    return m_bTerminate;
}

// Where both streams rest on descriptors, the bytes go from one to the other inside the kernel;
// whatever is left after that (all of it, where the kernel cannot) goes through the streams.
// False when the copy was terminated.
bool DataPump::moveInKernel(
    const Reference<XInputStream>& xInput, const Reference<XOutputStream>& xOutput)
{
    const Reference<XStreamDescriptor> xIn(xInput, Query);
    const Reference<XStreamDescriptor> xOut(xOutput, Query);
    if (!xIn.is() || !xOut.is())
        return true;
    const Int32 nIn = xIn->getDescriptor();
    const Int32 nOut = xOut->getDescriptor();
    if (nIn < 0 || nOut < 0)
        return true;
    DescriptorCopy aCopy(nIn, nOut);
    while (!terminating()) {
        const std::size_t nMoved = aCopy.move(KERNEL_CHUNK_SIZE);
        if (nMoved == 0)
            return true;
        xIn->bypassed(Int64(nMoved));
        xOut->bypassed(Int64(nMoved));
    }
    return false;
}

void DataPump::closeInputQuietly()
{
    Reference<XInputStream> xInput = getInputStream();
    if (!xInput.is())
        return;
    try {
        xInput->closeInput();
    } catch (...) {
        // The transfer has already failed or stopped; this is only clean-up.
    }
}

void DataPump::report(Outcome eOutcome, const Any& rError)
{
    for (const auto& xListener : takeListeners(true)) {
        try {
            switch (eOutcome) {
            case Outcome::CLOSED:
                xListener->closed();
                break;
            case Outcome::TERMINATED:
                xListener->terminated();
                break;
            case Outcome::FAILED:
                xListener->error(rError);
                break;
            }
        } catch (...) {
            // Every listener hears the end, whatever the others do.
        }
    }
}

std::vector<Reference<XStreamListener>> DataPump::takeListeners(bool bFinal)
{
    Guard aGuard(m_aMutex);
    if (bFinal)
        m_eState = State::FINISHED;
    return m_aListeners;
}

} // namespace com::kel::vona::io
