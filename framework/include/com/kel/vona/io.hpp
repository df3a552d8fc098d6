#pragma once

/// @file
/// Module com.kel.vona.io: streams, active data sources and sinks, the data pump's control.

#include <com/kel/vona/lang.hpp>
#include <vona/Any.hpp>
#include <vona/Reference.hpp>
#include <vona/Sequence.hpp>

namespace com::kel::vona::io {

/// Any failure of a stream; the more specific ones derive from it.
class IOException : public lang::Exception {
public:
    VONA_EXCEPTION(com.kel.vona.io.IOException)
    using lang::Exception::Exception;
};

/// The stream (or the service behind it) is closed or was never connected.
class NotConnectedException : public IOException {
public:
    VONA_EXCEPTION(com.kel.vona.io.NotConnectedException)
    using IOException::IOException;
};

/// Reads block until the asked number of bytes is there or the input ends; the result is the
/// number of bytes read and the sequence holds exactly those (0 at the end).
class XInputStream : public lang::XInterface {
public:
    VONA_INTERFACE(com.kel.vona.io.XInputStream)
    virtual Int32 readBytes(Sequence<Int8>& rData, Int32 nBytesToRead) = 0;
    virtual Int32 readSomeBytes(Sequence<Int8>& rData, Int32 nMaxBytesToRead) = 0;
    virtual void skipBytes(Int32 nBytesToSkip) = 0;
    virtual Int32 available() = 0;
    virtual void closeInput() = 0;
};

/// A stream of bytes to write.
class XOutputStream : public lang::XInterface {
public:
    VONA_INTERFACE(com.kel.vona.io.XOutputStream)
    virtual void writeBytes(const Sequence<Int8>& rData) = 0;
    virtual void flush() = 0;
    virtual void closeOutput() = 0;
};

/// Offered by an input or output stream that rests on an open file descriptor, so that a copier
/// may move its bytes inside the kernel (vona/DescriptorCopy.hpp) instead of through readBytes or
/// writeBytes. The descriptor stays the stream's; while a copier uses it, nothing else uses the
/// stream, and the copier ends (flushes, closes) through the stream's own interface as usual.
class XStreamDescriptor : public lang::XInterface {
public:
    VONA_INTERFACE(com.kel.vona.io.XStreamDescriptor)
    /// The descriptor to read or write at its current offset; -1 while the stream may not be
    /// bypassed (closed, failed, or holding bytes of its own that must come first).
    virtual Int32 getDescriptor() = 0;
    /// Tells the stream that nBytes went through its descriptor past it.
    virtual void bypassed(Int64 nBytes) = 0;
};

/// An object that reads an input stream handed to it.
class XActiveDataSink : public lang::XInterface {
public:
    VONA_INTERFACE(com.kel.vona.io.XActiveDataSink)
    virtual void setInputStream(const Reference<XInputStream>& xStream) = 0;
    virtual Reference<XInputStream> getInputStream() = 0;
};

/// An object that writes into an output stream handed to it.
class XActiveDataSource : public lang::XInterface {
public:
    VONA_INTERFACE(com.kel.vona.io.XActiveDataSource)
    virtual void setOutputStream(const Reference<XOutputStream>& xStream) = 0;
    virtual Reference<XOutputStream> getOutputStream() = 0;
};

/// Told how an active transfer goes: started, then one of closed, terminated or error.
class XStreamListener : public lang::XEventListener {
public:
    VONA_INTERFACE(com.kel.vona.io.XStreamListener)
    virtual void started() = 0;
    virtual void closed() = 0;
    virtual void terminated() = 0;
    virtual void error(const Any& rException) = 0;
};

/// Starts and stops an active data source or sink, and reports its end to XStreamListeners.
class XActiveDataControl : public lang::XInterface {
public:
    VONA_INTERFACE(com.kel.vona.io.XActiveDataControl)
    virtual void addListener(const Reference<XStreamListener>& xListener) = 0;
    virtual void removeListener(const Reference<XStreamListener>& xListener) = 0;
    virtual void start() = 0;
    virtual void terminate() = 0;
};

} // namespace com::kel::vona::io
