#pragma once

#include <com/kel/vona/beans.hpp>
#include <com/kel/vona/lang.hpp>
#include <com/kel/vona/ucb.hpp>
#include <vona/Reference.hpp>
#include <vona/Sequence.hpp>
#include <vona/Types.hpp>

#include <sys/types.h>

#include <atomic>
#include <string>
#include <string_view>

namespace com::kel::vona::hierarchy {

// What the whole process shares, whatever content asks: the encoding of file
// names, the property and command vocabulary with the kinds' static lists, the
// desktop user's account, the trash location and the service manager. The
// root fills it; every other part only reads it, without knowing the root.
class ProviderContext {
public:
    ProviderContext() = delete;

    // The vocabulary that the living contents share (none while no content
    // lives). Handle -1 asks for a dynamic handle (256 and up).
    static void addPropertyToMap(const String& rName, Int32 nHandle);
    static Int32 mapProperty(const String& rName);
    static const String& mapProperty(Int32 nHandle);
    static void addCommandToMap(const String& rName, Int32 nHandle);
    static Int32 mapCommand(const String& rName);
    static const String& mapCommand(Int32 nHandle);

    static const Sequence<beans::Property>& getStaticPropertyList(const std::string& rKind);
    static void registerStaticPropertyList(
        const Sequence<beans::Property>& rList, const std::string& rKind);
    static const Sequence<ucb::CommandInfo>& getStaticCommandInfoList(const std::string& rKind);
    static void registerStaticCommandInfoList(
        const Sequence<ucb::CommandInfo>& rList, const std::string& rKind);

    // File names between framework strings and the 8-bit names of the system.
    static std::string convertFilename(std::u16string_view aName);
    static String convertFilename(const std::string& rName);
    // The same into rText's own room: a folder converts every name it lists.
    static void convertFilename(std::string_view aName, String& rText);

    static const String& getTrashDir();

    // Low 16 bits: the text encoding of file names on disk.
    static std::atomic<Int32> s_nEncoding;

    // The desktop user's account as the last lookup found it (0 / empty before).
    static void lookUpAccount(const std::string& rUser);
    static uid_t getUserId();
    static gid_t getGroupId();
    static String getHomeDirectory();

    // The service manager of the newest root, or empty when no root lives:
    // safe to call while the root is being destroyed. The root publishes its
    // own field, which the context reads in place, and withdraws only that.
    static Reference<lang::XMultiServiceFactory> getServiceFactory();
    static void publishServiceFactory(const Reference<lang::XMultiServiceFactory>& rFactory);
    static void withdrawServiceFactory(const Reference<lang::XMultiServiceFactory>& rFactory);
};

} // namespace com::kel::vona::hierarchy
