#pragma once

#include "kinds/DesktopFolderContent.hpp"

#include <com/kel/vona/beans.hpp>
#include <com/kel/vona/lang.hpp>
#include <com/kel/vona/ucb.hpp>
#include <vona/Mutex.hpp>

#include <pwd.h>
#include <sys/stat.h>

#include <atomic>
#include <string>
#include <unordered_map>

namespace com::kel::vona::hierarchy {

// The provider root: the invisible top node of the desktop tree, the content
// provider the broker talks to, and the keeper of what the whole process shares
// (service manager, property and command vocabulary, file name encoding, the
// desktop user's account).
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

    // The vocabulary that the living contents share (none while no content
    // lives). Handle -1 asks for a dynamic handle (256 and up).
    static void addPropertyToMap(const String& rName, Int32 nHandle);
    static Int32 mapProperty(const String& rName);
    static const String& mapProperty(Int32 nHandle);
    static void addCommandToMap(const String& rName, Int32 nHandle);
    static Int32 mapCommand(const String& rName);
    static const String& mapCommand(Int32 nHandle);

    // File names between framework strings and the 8-bit names of the system.
    static std::string convertFilename(const String& rName);
    static String convertFilename(const std::string& rName);
    // The same into rText's own room: a folder converts every name it lists.
    static void convertFilename(std::string_view aName, String& rText);

    static const String& getTrashDir();

    static const Sequence<beans::Property>& getStaticPropertyList(const std::string& rKind);
    static void registerStaticPropertyList(
        const Sequence<beans::Property>& rList, const std::string& rKind);
    static const Sequence<ucb::CommandInfo>& getStaticCommandInfoList(const std::string& rKind);
    static void registerStaticCommandInfoList(
        const Sequence<ucb::CommandInfo>& rList, const std::string& rKind);

    // The desktop user's account as initialize found it (0 / empty before).
    static uid_t getUserId();
    static gid_t getGroupId();
    static String getHomeDirectory();

    // Other parts create the pump, the broker and the configuration through it.
    Reference<lang::XMultiServiceFactory> m_xServiceFactory;
    // The living root's service manager, or empty when no root lives: safe
    // to call while the root is being destroyed.
    static Reference<lang::XMultiServiceFactory> getServiceFactory();

    // Low 16 bits: the text encoding of file names on disk.
    static std::atomic<Int32> s_nEncoding;

private:
    bool isConnected();
    void connectOnDemand();
    void rescanMembers();
    bool addMember(const String& rPath, ucb::ContentEvent& rEvent);
    void removeMember(const MemberMap::value_type& rMember, ucb::ContentEvent& rEvent);
    void lookUpAccount(const std::string& rUser);

    static std::atomic<SuperRootContent*> s_pSuperRoot;
    static struct passwd s_aPasswd;
    static char s_aPWBuf[2048];
};

} // namespace com::kel::vona::hierarchy
