#pragma once

#include <com/kel/vona/io.hpp>
#include <vona/WeakObject.hpp>

namespace com::kel::vona::client {

// Takes the input stream that a file's "open" hands over, for the client to read it itself on
// its own thread once the command has returned.
class ActiveDataSink final : public WeakObject, public io::XActiveDataSink {
public:
    Any queryInterface(const Type& rType) override;
    VONA_FORWARD_REFCOUNT(WeakObject)

    void setInputStream(const Reference<io::XInputStream>& xStream) override;
    Reference<io::XInputStream> getInputStream() override;

private:
    Reference<io::XInputStream> m_xStream;
};

} // namespace com::kel::vona::client
