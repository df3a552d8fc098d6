#pragma once

/// @file
/// The answer of a property task, looked up by name.

#include <optional>
#include <string>
#include <string_view>

#include <com/kel/vona/ucb.hpp>

namespace com::kel::vona::client {

/// The properties a property task read, in the order asked for. A property the content does
/// not have, or could not read, has no value.
class PropertyValues {
public:
    explicit PropertyValues(Sequence<ucb::PropertyValueInfo> aValues);

    /// The value of the property, when it was read and holds a T.
    template <class T> std::optional<T> get(std::u16string_view aName) const
    {
        T aValue {};
        const Any* pValue = find(aName);
        if (pValue && pValue->get(aValue))
            return aValue;
        return std::nullopt;
    }
    /// The value of a string property in UTF-8; empty when it was not read.
    std::string text(std::u16string_view aName) const;
    /// The value of the property as read (a void Any for none); null when it was not asked for
    /// or not read.
    const Any* find(std::u16string_view aName) const;
    /// Everything the task answered, with each property's state.
    const Sequence<ucb::PropertyValueInfo>& infos() const { return m_aValues; }

private:
    Sequence<ucb::PropertyValueInfo> m_aValues;
};

} // namespace com::kel::vona::client
