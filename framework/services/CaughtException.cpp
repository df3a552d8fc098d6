// The exception being handled, as an Any holding the framework exception it is.
#include "CaughtException.hpp"

#include <com/kel/vona/io.hpp>
#include <com/kel/vona/lang.hpp>
#include <vona/Strings.hpp>

#include <exception>

namespace com::kel::vona {

// Rethrows the exception in flight so that the handlers can sort it by type. Handlers are tried
// from top to bottom, so a derived class has to stand before its base; otherwise the base handler
// would take it and the Any would hold the less specific type.
Any currentExceptionAsAny()
{
    try {
        throw;
    } catch (const io::NotConnectedException& rException) {
        return Any(rException);
    } catch (const io::IOException& rException) {
        return Any(rException);
    } catch (const lang::IllegalArgumentException& rException) {
        return Any(rException);
    } catch (const lang::RuntimeException& rException) {
        return Any(rException);
    } catch (const lang::Exception& rException) {
        return Any(rException);
    } catch (const std::exception& rException) {
        return Any(lang::RuntimeException(fromUtf8(rException.what())));
    } catch (...) {
        return Any(lang::RuntimeException(u"unknown exception"));
    }
}

} // namespace com::kel::vona
