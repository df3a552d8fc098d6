/*
 * Holds one input stream for later fetching; a second set replaces the first.
 */
#include "ActiveDataSink.hpp"

namespace com::kel::vona::client {

Any ActiveDataSink::queryInterface(const Type& rType)
{
    Any aAnswer = queryInterfaces(rType, static_cast<io::XActiveDataSink*>(this));
    // Types other than the sink interface are left to the base class.
    return aAnswer.hasValue() ? aAnswer : WeakObject::queryInterface(rType);
}

void ActiveDataSink::setInputStream(const Reference<io::XInputStream>& xStream)
{
    m_xStream = xStream;
}

Reference<io::XInputStream> ActiveDataSink::getInputStream() { return m_xStream; }

} // namespace com::kel::vona::client
