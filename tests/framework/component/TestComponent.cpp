// A component library for the loader's tests. The implementation
// "com.kel.vona.test.TestComponent" offers "com.kel.vona.test.Echo";
// "com.kel.vona.test.NoFactory" offers "com.kel.vona.test.Broken", for which
// createComponentFactory gives no factory.
#include <atomic>
#include <cstring>

#include <com/kel/vona/frame.hpp>
#include <com/kel/vona/registry.hpp>
#include <vona/ComponentEntry.hpp>
#include <vona/Factory.hpp>
#include <vona/Mapping.hpp>
#include <vona/Mutex.hpp>
#include <vona/WeakObject.hpp>

using namespace com::kel::vona;

namespace {

// Builds a small component that a loader can register, ask for a factory and use. One entry point
// writes the names into a registry key, another turns the implementation name into a factory, and
// that factory makes Echo objects through createEcho. Interface pointers cross the library's
// border in the "vona" environment and are mapped to or from "kelabi5" on the way. Echo reports
// through text substitution what it was created and initialized with.
constexpr char16_t IMPLEMENTATION[] = u"com.kel.vona.test.TestComponent";
constexpr char16_t SERVICE[] = u"com.kel.vona.test.Echo";

// Goes up once for each factory given out and never down; shared by every Echo in this library.
std::atomic<int> g_nFactories { 0 };

// Tells what it was made with: substituteVariables replaces "$(argument)" by
// the string it was initialized with, "$(manager)" by whether it got a service
// manager, "$(factories)" by the number of factories this library gave out.
class Echo final : public WeakObject, public lang::XInitialization, public frame::XConfigManager {
public:
    explicit Echo(bool bManager)
        : m_bManager(bManager)
    {
    }

    // Looks among the object's own interfaces first and leaves the rest to WeakObject. An answer
    // without a value means the type is not among them.
    Any queryInterface(const Type& rType) override
    {
        Any aAnswer = queryInterfaces(rType, static_cast<lang::XInitialization*>(this),
            static_cast<frame::XConfigManager*>(this));
        return aAnswer.hasValue() ? aAnswer : WeakObject::queryInterface(rType);
    }
    VONA_FORWARD_REFCOUNT(WeakObject)

    void initialize(const Sequence<Any>& rArguments) override
    {
        // Just the first argument counts. None at all, or a first one that does not yield a
        // string, throws; further ones are ignored.
        Guard aGuard(m_aMutex);
        if (rArguments.empty() || !rArguments[0].get(m_aArgument))
            throw lang::IllegalArgumentException(u"Echo wants a string");
    }

    // The order matters, as later replacements also scan text put in by earlier ones: with the
    // argument "$(manager)", the text "$(argument)" ends as "yes" or "no".
    String substituteVariables(const String& rText) override
    {
        Guard aGuard(m_aMutex);
        String aText = rText;
        replace(aText, u"$(argument)", m_aArgument);
        replace(aText, u"$(manager)", m_bManager ? u"yes" : u"no");
        replace(aText, u"$(factories)", fromAscii(std::to_string(g_nFactories.load())));
        return aText;
    }

private:
    static void replace(String& rText, std::u16string_view aVariable, const String& rValue)
    {
        // The search goes on behind the inserted value, so a value that contains the variable
        // itself cannot make the loop endless. With "ab" put in at 0, it resumes at 2.
        for (std::size_t n = rText.find(aVariable); n != String::npos;
             n = rText.find(aVariable, n + rValue.size()))
            rText.replace(n, aVariable.size(), rValue);
    }

    Mutex m_aMutex;
    bool m_bManager;
    String m_aArgument;
};

// The factory calls this for each new object; a null manager is accepted and merely recorded.
Reference<lang::XInterface> createEcho(const Reference<lang::XMultiServiceFactory>& xManager)
{
    return Reference<lang::XInterface>(
        static_cast<lang::XInitialization*>(new Echo(xManager.is())));
}

} // namespace

VONA_DECLARE_COMPONENT_ENTRIES();

VONA_COMPONENT_EXPORT bool writeComponentInfo(void* pRegistryKey)
{
    Reference<registry::XRegistryKey> xKey = getMappingByName(u"vona", u"kelabi5", String())
                                                 .mapTo<registry::XRegistryKey>(pRegistryKey);
    if (!xKey.is())
        return false;
    // Gives "/com.kel.vona.test.TestComponent/VONA/SERVICES/com.kel.vona.test.Echo":
    // implementation first, service last.
    xKey->createKey(String(u"/") + IMPLEMENTATION + u"/VONA/SERVICES/" + SERVICE);
    xKey->createKey(u"/com.kel.vona.test.NoFactory/VONA/SERVICES/com.kel.vona.test.Broken");
    return true;
}

VONA_COMPONENT_EXPORT void* createComponentFactory(
    const char16_t* pImplementationName, void* pServiceManager)
{
    // The null test must come first, since a String cannot be built from a null pointer. The
    // registered NoFactory name also ends here.
    if (!pImplementationName || String(pImplementationName) != IMPLEMENTATION)
        return nullptr;
    Mapping aToLocal = getMappingByName(u"vona", u"kelabi5", String());
    Reference<lang::XSingleServiceFactory> xFactory
        = createSingleFactory(aToLocal.mapTo<lang::XMultiServiceFactory>(pServiceManager),
            IMPLEMENTATION, &createEcho, Sequence<String>({ String(SERVICE) }));
    // Counted after the factory exists, so refused names leave the number unchanged.
    ++g_nFactories;
    return getMappingByName(u"kelabi5", u"vona", String())
        .mapInterface(toEnvironmentPointer(xFactory), getType<lang::XSingleServiceFactory>());
}

VONA_COMPONENT_EXPORT VersionRecord* GetVersionInfo()
{
    auto* pRecord = new VersionRecord {};
    std::strcpy(pRecord->versionNumber, "1");
    return pRecord;
}
