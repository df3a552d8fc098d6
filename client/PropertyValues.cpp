/*
 * Keeps a property task's answers and finds values by exact name, treating an unprocessed one like
 * an absent one.
 */
#include <vona/client/PropertyValues.hpp>

#include <utility>

#include <vona/Strings.hpp>

namespace com::kel::vona::client {

PropertyValues::PropertyValues(Sequence<ucb::PropertyValueInfo> aValues)
    : m_aValues(std::move(aValues))
{
}

std::string PropertyValues::text(std::u16string_view aName) const
{
    return toUtf8(get<String>(aName).value_or(String()));
}

const Any* PropertyValues::find(std::u16string_view aName) const
{
    for (const ucb::PropertyValueInfo& rInfo : m_aValues) {
        // The pointer aims into m_aValues and is good only while that sequence lives.
        if (rInfo.Name == aName)
            return rInfo.ValueState == ucb::PropertyValueState::PROCESSED ? &rInfo.Value : nullptr;
    }
    return nullptr;
}

} // namespace com::kel::vona::client
