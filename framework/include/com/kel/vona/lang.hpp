#pragma once

/// @file
/// Module com.kel.vona.lang: interfaces, exceptions, events and service factories.

#include <exception>
#include <string>

#include <vona/Any.hpp>
#include <vona/Reference.hpp>
#include <vona/Sequence.hpp>
#include <vona/Strings.hpp>
#include <vona/Type.hpp>

namespace com::kel::vona::lang {

/// The root of every interface: interface lookup and reference counting.
class XInterface {
    VONA_INTERFACE(com.kel.vona.lang.XInterface)
    virtual Any queryInterface(const Type& rType) = 0;
    // Overrides must be noexcept too, which lets references be copied and dropped in destructors
    // and during unwinding.
    virtual void acquire() noexcept = 0;
    virtual void release() noexcept = 0;

protected:
    // Protected, so that delete on an interface pointer does not compile; holders give an object
    // up through release().
    virtual ~XInterface() = default;
};

/// Hands out the object while it lives, without keeping it alive.
class XAdapter : public XInterface {
    VONA_INTERFACE(com.kel.vona.lang.XAdapter)
    virtual Reference<XInterface> queryAdapted() = 0;
};

/// An object that weak references can be made to.
class XWeak : public XInterface {
    VONA_INTERFACE(com.kel.vona.lang.XWeak)
    virtual Reference<XAdapter> queryAdapter() = 0;
};

/// The base of the framework's exceptions: a message and the object it concerns. Also a record, so
/// that it can sit in an Any.
class Exception : public std::exception {
    VONA_EXCEPTION(com.kel.vona.lang.Exception)
    Exception() = default;
    // m_aWhat is converted from the member Message, not from aMessage, which has been moved from
    // by then. This relies on Message being declared before m_aWhat, since members are initialized
    // in order of declaration.
    explicit Exception(String aMessage, Reference<XInterface> xContext = {})
        : Message(std::move(aMessage))
        , Context(std::move(xContext))
        , m_aWhat(toUtf8(Message))
    {
    }
    // The pointer is into m_aWhat and lasts as long as the exception. The text is fixed at
    // construction: assigning Message later does not change it.
    const char* what() const noexcept override { return m_aWhat.c_str(); }

    String Message;
    Reference<XInterface> Context;

private:
    std::string m_aWhat;
};

/// A failure that no interface declares.
class RuntimeException : public Exception {
    VONA_EXCEPTION(com.kel.vona.lang.RuntimeException)
    using Exception::Exception;
};

/// An argument that the call does not take.
class IllegalArgumentException : public Exception {
    VONA_EXCEPTION(com.kel.vona.lang.IllegalArgumentException)
    using Exception::Exception;
    // The inherited constructors leave this at 0; code that knows the position assigns it before
    // throwing.
    Int16 ArgumentPosition = 0;
};

/// The base of every event record: the object that sent it.
struct EventObject {
    VONA_STRUCT(com.kel.vona.lang.EventObject)
    Reference<XInterface> Source;
};

/// The base of every listener: told when the object it listens to goes.
class XEventListener : public XInterface {
    VONA_INTERFACE(com.kel.vona.lang.XEventListener)
    virtual void disposing(const EventObject& rSource) = 0;
};

/// The component-lifetime interface.
class XComponent : public XInterface {
    VONA_INTERFACE(com.kel.vona.lang.XComponent)
    virtual void dispose() = 0;
    virtual void addEventListener(const Reference<XEventListener>& xListener) = 0;
    virtual void removeEventListener(const Reference<XEventListener>& xListener) = 0;
};

/// The implementation name of a component and the services it offers.
class XServiceInfo : public XInterface {
    VONA_INTERFACE(com.kel.vona.lang.XServiceInfo)
    virtual String getImplementationName() = 0;
    virtual bool supportsService(const String& rServiceName) = 0;
    virtual Sequence<String> getSupportedServiceNames() = 0;
};

/// An object that takes arguments once it is made.
class XInitialization : public XInterface {
    VONA_INTERFACE(com.kel.vona.lang.XInitialization)
    virtual void initialize(const Sequence<Any>& rArguments) = 0;
};

/// Makes instances of services by their names (the service manager).
class XMultiServiceFactory : public XInterface {
    VONA_INTERFACE(com.kel.vona.lang.XMultiServiceFactory)
    virtual Reference<XInterface> createInstance(const String& rServiceName) = 0;
    virtual Reference<XInterface> createInstanceWithArguments(
        const String& rServiceName, const Sequence<Any>& rArguments)
        = 0;
    virtual Sequence<String> getAvailableServiceNames() = 0;
};

/// Makes instances of one implementation.
class XSingleServiceFactory : public XInterface {
    VONA_INTERFACE(com.kel.vona.lang.XSingleServiceFactory)
    virtual Reference<XInterface> createInstance() = 0;
    virtual Reference<XInterface> createInstanceWithArguments(const Sequence<Any>& rArguments) = 0;
};

} // namespace com::kel::vona::lang

namespace com::kel::vona {

template <class T> Reference<T>::Reference(lang::XInterface* pInterface, QueryTag)
{
    // A null pointer is not queried, so callers may pass on a reference that is empty.
    if (pInterface)
        adopt(pInterface->queryInterface(getType<T>()));
}

/// Answers a query with the first of the given interfaces whose type is asked
/// for: queryInterfaces(rType, static_cast<XA*>(this), static_cast<XB*>(this)).
template <class... Interfaces> Any queryInterfaces(const Type& rType, Interfaces*... pInterfaces)
{
    // The fold runs from left to right and stops at the first match: asked for XB among XA and XB,
    // the first term gives false, the second stores the pointer and gives true. The pointer is
    // stored under its own interface type, as each base of an object may have its own address.
    // Without a match the Any goes back as it was default-constructed.
    Any aAnswer;
    (void)((rType == getType<Interfaces>()
                   ? (aAnswer = Any(getType<Interfaces>(), pInterfaces), true)
                   : false)
        || ...);
    return aAnswer;
}

} // namespace com::kel::vona
