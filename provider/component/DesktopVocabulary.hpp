#pragma once

#include <com/kel/vona/beans.hpp>
#include <com/kel/vona/ucb.hpp>
#include <vona/Mutex.hpp>
#include <vona/Sequence.hpp>
#include <vona/Types.hpp>

#include <memory>
#include <string>
#include <unordered_map>

namespace com::kel::vona::hierarchy {

// The names and handles of properties and commands and the static lists of
// the content kinds. One object for the process, shared by every content (the
// root, which fills it, among them), so that it lives as long as any content:
// one that outlives the root still maps its names. Names and lists are handed
// out by reference; they stay valid while the caller holds a content.
//
// Each part has a lock of its own that is never held while anything else is
// called, so none can take part in a lock cycle with the registry or content
// mutexes.
class DesktopVocabulary {
public:
    // One number space: properties have one, commands another.
    class Names {
    public:
        Names();
        // Handle -1 asks for the lowest free number from 256 on.
        void add(const String& rName, Int32 nHandle);
        Int32 handle(const String& rName) const;
        // Empty for a handle without a name.
        const String& name(Int32 nHandle) const;

    private:
        std::unordered_map<String, Int32> m_aHandles;
        std::unordered_map<Int32, String> m_aNames;
        Int32 m_nNextHandle = 256;
        mutable Mutex m_aMutex;
    };

    // The lists of the kinds, by kind; a kind never registered has an empty one.
    template <class Entry> class Lists {
    public:
        Lists()
            : m_aLists(100)
        {
        }
        // Map entries do not move: the reference outlives the lock.
        const Sequence<Entry>& get(const std::string& rKind)
        {
            Guard aGuard(m_aMutex);
            return m_aLists[rKind];
        }
        void set(const Sequence<Entry>& rList, const std::string& rKind)
        {
            Guard aGuard(m_aMutex);
            m_aLists[rKind] = rList;
        }

    private:
        std::unordered_map<std::string, Sequence<Entry>> m_aLists;
        Mutex m_aMutex;
    };

    // Every living content counts as one holder of the vocabulary (made for
    // the first): contents hold it without a pointer each.
    static void holdForContent();
    static void releaseForContent();
    // The vocabulary of the living contents, or null when no content lives.
    static std::shared_ptr<DesktopVocabulary> find();
    // The answer for a handle without a name.
    static const String& noName();

    Names& properties() { return m_aProperties; }
    Names& commands() { return m_aCommands; }
    Lists<beans::Property>& propertyLists() { return m_aPropertyLists; }
    Lists<ucb::CommandInfo>& commandLists() { return m_aCommandLists; }

private:
    DesktopVocabulary() = default;

    Names m_aProperties;
    Names m_aCommands;
    Lists<beans::Property> m_aPropertyLists;
    Lists<ucb::CommandInfo> m_aCommandLists;
};

} // namespace com::kel::vona::hierarchy
