#pragma once

#include "component/ProviderContext.hpp"
#include "kinds/DesktopFolderContent.hpp"

#include <com/kel/vona/beans.hpp>
#include <com/kel/vona/lang.hpp>
#include <com/kel/vona/ucb.hpp>
#include <vona/Mutex.hpp>

#include <sys/stat.h>

#include <atomic>
#include <string>
#include <unordered_map>

namespace com::kel::vona::hierarchy {

// The provider root: the invisible top node of the desktop tree and the
// content provider the broker talks to. It fills what the whole process shares
// (the ProviderContext): the service manager, the vocabulary, the encoding and
// the desktop user's account.
class SuperRootContent : public DesktopFolderContent,
                         public lang::XInitialization,
                         public ucb::XContentProvider,
                         public ucb::XContentIdentifierFactory {
public:
    SuperRootContent(const Reference<lang::XMultiServiceFactory>& xServiceFactory,
        const struct stat& rStatOfRoot);

    static SuperRootContent* getSuperRoot();
    // The instance function of the component's factory: the one root, made on
    // the first request (and again after the previous root has gone).
    static Reference<lang::XInterface> createSuperRootInstance(
        const Reference<lang::XMultiServiceFactory>& xServiceFactory);

    Any queryInterface(const Type& rType) override;
    void acquire() noexcept override;
    void release() noexcept override;
    ~SuperRootContent() override;
    void updateMembers() override;
    String getSubPath(const String& rPath) override;
    String getFullPath(const Sequence<Any>& rIdentifier) override;
    propState setProperty(Int32 nHandle, const Any& rValue, DesktopPropertyTask* pTask) override;
    propState getProperty(Int32 nHandle, Any& rValue, DesktopPropertyTask* pTask) override;
    void commandOpen(const ucb::Command& rCommand, DesktopCommandTask* pTask) override;

    // XInitialization
    void initialize(const Sequence<Any>& rArguments) override;
    // XContentProvider
    Reference<ucb::XContent> queryContent(
        const Reference<ucb::XContentIdentifier>& xIdentifier) override;
    Int32 compareContentIds(const Reference<ucb::XContentIdentifier>& xFirst,
        const Reference<ucb::XContentIdentifier>& xSecond) override;
    // XContentIdentifierFactory
    Reference<ucb::XContentIdentifier> createContentIdentifier(const String& rIdentifier) override;

    // Connects the root from the process environment when no client did.
    void lateInit();

    // The process-wide services under the names that callers of the root
    // know them by; they live in the context, which needs no root to be read.
    static void addPropertyToMap(const String& rName, Int32 nHandle)
    {
        ProviderContext::addPropertyToMap(rName, nHandle);
    }
    static Int32 mapProperty(const String& rName) { return ProviderContext::mapProperty(rName); }
    static const String& mapProperty(Int32 nHandle)
    {
        return ProviderContext::mapProperty(nHandle);
    }
    static void addCommandToMap(const String& rName, Int32 nHandle)
    {
        ProviderContext::addCommandToMap(rName, nHandle);
    }
    static Int32 mapCommand(const String& rName) { return ProviderContext::mapCommand(rName); }
    static const String& mapCommand(Int32 nHandle) { return ProviderContext::mapCommand(nHandle); }
    static std::string convertFilename(const String& rName)
    {
        return ProviderContext::convertFilename(rName);
    }
    static String convertFilename(const std::string& rName)
    {
        return ProviderContext::convertFilename(rName);
    }
    static const String& getTrashDir() { return ProviderContext::getTrashDir(); }
    static const Sequence<beans::Property>& getStaticPropertyList(const std::string& rKind)
    {
        return ProviderContext::getStaticPropertyList(rKind);
    }
    static void registerStaticPropertyList(
        const Sequence<beans::Property>& rList, const std::string& rKind)
    {
        ProviderContext::registerStaticPropertyList(rList, rKind);
    }
    static const Sequence<ucb::CommandInfo>& getStaticCommandInfoList(const std::string& rKind)
    {
        return ProviderContext::getStaticCommandInfoList(rKind);
    }
    static void registerStaticCommandInfoList(
        const Sequence<ucb::CommandInfo>& rList, const std::string& rKind)
    {
        ProviderContext::registerStaticCommandInfoList(rList, rKind);
    }
    static uid_t getUserId() { return ProviderContext::getUserId(); }
    static gid_t getGroupId() { return ProviderContext::getGroupId(); }
    static String getHomeDirectory() { return ProviderContext::getHomeDirectory(); }
    static Reference<lang::XMultiServiceFactory> getServiceFactory()
    {
        return ProviderContext::getServiceFactory();
    }
    static inline std::atomic<Int32>& s_nEncoding = ProviderContext::s_nEncoding;

    // Other parts create the pump, the broker and the configuration through
    // it; the context publishes it to them.
    Reference<lang::XMultiServiceFactory> m_xServiceFactory;

private:
    bool isConnected();
    void connectOnDemand();
    void rescanMembers();
    bool addMember(const String& rPath, ucb::ContentEvent& rEvent);
    void removeMember(const MemberMap::Member& rMember, ucb::ContentEvent& rEvent);

    static std::atomic<SuperRootContent*> s_pSuperRoot;
};

} // namespace com::kel::vona::hierarchy
