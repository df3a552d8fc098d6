// Registering the property and command lists of a content kind once per vocabulary.
#include "content/DesktopKindLists.hpp"

#include "component/ProviderContext.hpp"

#include <vona/Mutex.hpp>

namespace com::kel::vona::hierarchy {

void DesktopKindLists::registerOnce(const std::string& rKind, const std::string& rParent,
    std::initializer_list<PropertyEntry> aProperties, std::initializer_list<Int32> aCommands)
{
    static Mutex aMutex;
    Guard aGuard(aMutex);
    if (ProviderContext::getStaticCommandInfoList(rKind).getLength() != 0)
        return;
    Sequence<beans::Property> aPropertyList;
    Sequence<ucb::CommandInfo> aCommandList;
    if (!rParent.empty()) {
        aPropertyList = ProviderContext::getStaticPropertyList(rParent);
        aCommandList = ProviderContext::getStaticCommandInfoList(rParent);
    }
    for (const PropertyEntry& rEntry : aProperties)
        aPropertyList.push_back(beans::Property {
            ProviderContext::mapProperty(rEntry.nHandle), -1, rEntry.aType, rEntry.nAttributes });
    for (Int32 nHandle : aCommands)
        aCommandList.push_back(
            ucb::CommandInfo { ProviderContext::mapCommand(nHandle), -1, Type() });
    ProviderContext::registerStaticPropertyList(aPropertyList, rKind);
    // Registered last: the command list is what tells that the lists exist.
    ProviderContext::registerStaticCommandInfoList(aCommandList, rKind);
}

} // namespace com::kel::vona::hierarchy
