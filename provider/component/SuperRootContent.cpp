// The provider root: construction, the account of the desktop user, the
// connection to the desktop connector and the content provider interfaces.
#include "component/SuperRootContent.hpp"

#include "component/DesktopTrace.hpp"
#include "content/DesktopHandles.hpp"
#include "content/DesktopIdentifier.hpp"

#include <filehelper/file_helper.hpp>
#include <vona/Path.hpp>
#include <vona/Security.hpp>
#include <vona/TextConversion.hpp>

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace com::kel::vona::hierarchy {

std::atomic<SuperRootContent*> SuperRootContent::s_pSuperRoot { nullptr };

namespace {

constexpr char16_t aTopNodeName[] = u"**SuperSpecialDesktopTopNode**";
constexpr char16_t aConnectorService[] = u"com.kel.vona.hierarchy.UnxDesktop";

// Serialises the making of the root with its destruction, so that the root
// that s_pSuperRoot names is always still there for tryAcquire.
Mutex& instanceMutex()
{
    static Mutex aMutex;
    return aMutex;
}

// Clients may initialize from several threads; one connection at a time.
Mutex& initializeMutex()
{
    static Mutex aMutex;
    return aMutex;
}

String latin1(const char* pText)
{
    return pText
        ? convertTextToUnicode(pText, VONA_TEXTENCODING_ISO_8859_1, VONA_TEXTTOUNICODE_FLAGS)
        : String();
}

String environmentText(const char* pName) { return latin1(std::getenv(pName)); }

// The login name of the process; the effective uid's account when the
// framework cannot tell.
String currentUserName()
{
    String aName;
    if (getUserName(aName))
        return aName;
    struct passwd aAccount { };
    struct passwd* pFound = nullptr;
    char aBuffer[1024];
    if (getpwuid_r(geteuid(), &aAccount, aBuffer, sizeof aBuffer, &pFound) == 0 && pFound)
        return latin1(pFound->pw_name);
    return aName;
}

// The rest of an identifier after its first seven characters (none when shorter).
String identifierRest(const Reference<ucb::XContentIdentifier>& xIdentifier)
{
    String aText = xIdentifier->getContentIdentifier();
    return aText.size() > FILE_SCHEME.size() ? aText.substr(FILE_SCHEME.size()) : String();
}

// Ordinal comparison that yields the difference of the first differing code
// units, or of the lengths.
Int32 compareOrdinal(const String& rFirst, const String& rSecond)
{
    size_t nCommon = std::min(rFirst.size(), rSecond.size());
    for (size_t i = 0; i < nCommon; ++i)
        if (rFirst[i] != rSecond[i])
            return Int32(rFirst[i]) - Int32(rSecond[i]);
    return Int32(rFirst.size()) - Int32(rSecond.size());
}

} // namespace

SuperRootContent::SuperRootContent(
    const Reference<lang::XMultiServiceFactory>& xServiceFactory, const struct stat& rStatOfRoot)
    : DesktopFolderContent(SharedPath(aTopNodeName), Reference<XUnxDesktopConnector>(), rStatOfRoot)
    , m_xServiceFactory(xServiceFactory)
{
    enterIntoRegistry();
    s_pSuperRoot.store(this);
    ProviderContext::publishServiceFactory(m_xServiceFactory);

    static constexpr std::pair<const char16_t*, Int32> aProperties[] = { { u"Title", nTitle },
        { u"filename", nFilename }, { u"IsDocument", nIsDocument }, { u"IsFolder", nIsFolder },
        { u"DateCreated", nDateCreated }, { u"DateModified", nDateModified },
        { u"IsReadonly", nIsReadonly }, { u"IsHidden", nIsHidden }, { u"LargeIcon", nLargeIcon },
        { u"SmallIcon", nSmallIcon }, { u"targetURL", nTargetURL }, { u"HasFolders", nHasFolders },
        { u"HasDocuments", nHasDocuments }, { u"Size", nSize } };
    static constexpr std::pair<const char16_t*, Int32> aCommands[] = { { u"open", nCmdOpen },
        { u"close", nCmdClose }, { u"delete", nCmdDelete }, { u"undelete", nCmdUndelete },
        { u"transfer", nCmdTransfer }, { u"rename", nCmdRename }, { u"search", nCmdSearch },
        { u"insert", nCmdInsert }, { u"update", nCmdUpdate }, { u"synchronize", nCmdSynchronize } };
    for (const auto& [pName, nHandle] : aProperties)
        addPropertyToMap(pName, nHandle);
    for (const auto& [pName, nHandle] : aCommands)
        addCommandToMap(pName, nHandle);

    DesktopFolderContent::initStatics();
}

SuperRootContent::~SuperRootContent()
{
    // A later instance request makes a new root instead of finding this one.
    Guard aGuard(instanceMutex());
    SuperRootContent* pThis = this;
    s_pSuperRoot.compare_exchange_strong(pThis, nullptr);
    ProviderContext::withdrawServiceFactory(m_xServiceFactory);
}

Reference<lang::XInterface> SuperRootContent::createSuperRootInstance(
    const Reference<lang::XMultiServiceFactory>& xServiceFactory)
{
    Guard aGuard(instanceMutex());
    SuperRootContent* pRoot = getSuperRoot();
    // A root whose last reference has gone counts as absent; it clears
    // s_pSuperRoot only while it still names it.
    if (!pRoot || !pRoot->tryAcquire()) {
        struct stat aStatOfRoot { };
        ::stat("/", &aStatOfRoot);
        pRoot = new SuperRootContent(xServiceFactory, aStatOfRoot);
        pRoot->acquire();
    }
    return Reference<lang::XInterface>(static_cast<ucb::XContentProvider*>(pRoot), NoAcquire);
}

SuperRootContent* SuperRootContent::getSuperRoot() { return s_pSuperRoot.load(); }

Any SuperRootContent::queryInterface(const Type& rType)
{
    Any aAnswer = queryInterfaces(rType, static_cast<lang::XInitialization*>(this),
        static_cast<ucb::XContentProvider*>(this),
        static_cast<ucb::XContentIdentifierFactory*>(this));
    return aAnswer.hasValue() ? aAnswer : DesktopFolderContent::queryInterface(rType);
}

void SuperRootContent::acquire() noexcept { DesktopFolderContent::acquire(); }

void SuperRootContent::release() noexcept { DesktopFolderContent::release(); }

void SuperRootContent::initialize(const Sequence<Any>& rArguments)
{
    if (rArguments.getLength() == 0)
        return;
    UnxDesktopEnvironment aEnvironment;
    if (!rArguments[0].get(aEnvironment)) {
        desktopTrace("\tSuperRootContent::initialize: argument 0 has wrong type (%s)\n",
            toAscii(rArguments[0].getValueTypeName()).c_str());
        return;
    }
    Guard aGuard(initializeMutex());
    ProviderContext::s_nEncoding.store(aEnvironment.encoding);
    ProviderContext::lookUpAccount(convertUnicodeToText(
        aEnvironment.user, VONA_TEXTENCODING_ISO_8859_1, VONA_UNICODETOTEXT_FLAGS));
    Reference<XUnxDesktopConnectorManager> xManager;
    if (m_xServiceFactory.is())
        xManager = Reference<XUnxDesktopConnectorManager>(
            m_xServiceFactory->createInstance(aConnectorService), Query);
    if (!xManager.is()) {
        desktopTrace("\tcould not instantiate com.kel.vona.hierarchy.UnxDesktop\n");
        return;
    }
    Reference<XUnxDesktopConnector> xConnector = xManager->getConnector(aEnvironment);
    std::lock_guard aStateGuard(m_aStateMutex);
    m_xConnector = xConnector;
}

void SuperRootContent::lateInit()
{
    Guard aGuard(m_aMutex);
    desktopTrace("doing late initialization\n");
    UnxDesktopEnvironment aEnvironment;
    aEnvironment.display = environmentText("DISPLAY");
    aEnvironment.user = currentUserName();
    aEnvironment.lang = environmentText("LANG");
    if (aEnvironment.lang.empty())
        aEnvironment.lang = u"C";
    aEnvironment.encoding = getSystemTextEncoding();
    initialize(Sequence<Any>({ Any(aEnvironment) }));
}

bool SuperRootContent::isConnected() { return getConnector().is(); }

void SuperRootContent::connectOnDemand()
{
    if (!isConnected())
        lateInit();
}

Reference<ucb::XContent> SuperRootContent::queryContent(
    const Reference<ucb::XContentIdentifier>& xIdentifier)
{
    connectOnDemand();
    Reference<XUnxDesktopConnector> xConnector = getConnector();
    if (!xConnector.is())
        return {};
    if (!xIdentifier.is())
        throw ucb::IllegalIdentifierException();
    const std::optional<String> aPath = identifierPath(xIdentifier->getContentIdentifier());
    // A relative path would mean whatever the working directory makes of it.
    if (!aPath || !aPath->starts_with(u'/'))
        throw ucb::IllegalIdentifierException();
    return createDesktopContent(*aPath, xConnector).xContent;
}

Int32 SuperRootContent::compareContentIds(const Reference<ucb::XContentIdentifier>& xFirst,
    const Reference<ucb::XContentIdentifier>& xSecond)
{
    if (!xFirst.is() || !xSecond.is())
        return xFirst.is() ? 1 : (xSecond.is() ? -1 : 0);
    return compareOrdinal(file_helper::normalizeFileName(identifierRest(xFirst)),
        file_helper::normalizeFileName(identifierRest(xSecond)));
}

Reference<ucb::XContentIdentifier> SuperRootContent::createContentIdentifier(
    const String& rIdentifier)
{
    connectOnDemand();
    size_t nSeparator = rIdentifier.find(u"://");
    if (nSeparator == String::npos)
        return {};
    return new DesktopIdentifier(
        rIdentifier.substr(nSeparator + 3), rIdentifier.substr(0, nSeparator));
}

void SuperRootContent::commandOpen(const ucb::Command& rCommand, DesktopCommandTask* pTask)
{
    Guard aGuard(m_aMutex);
    connectOnDemand();
    DesktopFolderContent::commandOpen(rCommand, pTask);
}

DesktopContent::propState SuperRootContent::setProperty(Int32, const Any&, DesktopPropertyTask*)
{
    connectOnDemand();
    return propFailed;
}

DesktopContent::propState SuperRootContent::getProperty(
    Int32 nHandle, Any& rValue, DesktopPropertyTask* pTask)
{
    connectOnDemand();
    return DesktopFolderContent::getProperty(nHandle, rValue, pTask);
}

} // namespace com::kel::vona::hierarchy
