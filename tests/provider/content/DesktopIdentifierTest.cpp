// The desktop content identifier: its text and its interfaces.
#include "content/DesktopIdentifier.hpp"

#include <gtest/gtest.h>

namespace com::kel::vona::test {
namespace {

using hierarchy::DesktopIdentifier;

TEST(DesktopIdentifierTest, JoinsSchemeAndLocationAsStored)
{
    struct Case {
        // Location comes before scheme, in the constructor's order, though the joined text has
        // them the other way round.
        const char16_t* pLocation;
        const char16_t* pScheme;
        const char16_t* pExpected;
    };
    const Case aCases[] = {
        { u"/home/u/Desktop/a", u"file", u"file:///home/u/Desktop/a" },
        { u"/", u"vnd.kel.tamberlink.trashcan", u"vnd.kel.tamberlink.trashcan:///" },
        { u"x", u"", u"://x" },
        { u"", u"", u"://" },
        // Nothing is escaped or normalised.
        { u"//a b/../c://d", u"FILE", u"FILE:////a b/../c://d" },
    };
    for (const Case& rCase : aCases) {
        Reference<ucb::XContentIdentifier> xIdentifier
            = new DesktopIdentifier(rCase.pLocation, rCase.pScheme);
        EXPECT_EQ(xIdentifier->getContentIdentifier(), rCase.pExpected);
        // The scheme comes back as it was passed, so "FILE" keeps its capitals.
        EXPECT_EQ(xIdentifier->getContentProviderScheme(), rCase.pScheme);
    }
}

TEST(DesktopIdentifierTest, AnswersItsInterfaceAndTheObjectBase)
{
    Reference<ucb::XContentIdentifier> xIdentifier = new DesktopIdentifier(u"/", u"file");
    // Query asks the object at run time and leaves the reference empty when the interface is not
    // answered.
    EXPECT_TRUE(Reference<ucb::XContentIdentifier>(xIdentifier, Query).is());
    EXPECT_TRUE(Reference<lang::XWeak>(xIdentifier, Query).is());
    EXPECT_TRUE(Reference<lang::XInterface>(xIdentifier, Query).is());
    EXPECT_FALSE(Reference<ucb::XContent>(xIdentifier, Query).is());

    // A weak reference lets go with the last counted one.
    WeakReference<ucb::XContentIdentifier> aWeak(xIdentifier);
    EXPECT_TRUE(aWeak.get().is());
    // This must be the last counted reference: those made in the checks above, aWeak.get()
    // included, are temporaries that end with their statements.
    xIdentifier.clear();
    EXPECT_FALSE(aWeak.get().is());
}

} // namespace
} // namespace com::kel::vona::test
