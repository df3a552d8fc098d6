// A folder's member map: look-ups, entries and removals against a plain map of the same
// operations, the keys it keeps, its order, and the children it holds.
#include "kinds/MemberMap.hpp"

#include <vona/Strings.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace com::kel::vona::test {
namespace {

using hierarchy::MemberKey;
using hierarchy::MemberMap;
using hierarchy::SharedPath;

// A child that counts who holds it, and is never deleted.
class CountedChild : public ucb::XContent {
public:
    Any queryInterface(const Type&) override { return {}; }
    void acquire() noexcept override { ++m_nHolders; }
    void release() noexcept override { --m_nHolders; }
    Reference<ucb::XContentIdentifier> getIdentifier() override { return {}; }
    String getContentType() override { return {}; }
    void addContentEventListener(const Reference<ucb::XContentEventListener>&) override { }
    void removeContentEventListener(const Reference<ucb::XContentEventListener>&) override { }

    int m_nHolders = 0;
};

String nameOf(int nName) { return fromAscii("file-" + std::to_string(nName)); }

MemberKey keyOf(const String& rName)
{
    return MemberKey(SharedPath::joined(u"/folder", rName), rName);
}

class MemberMapGrowthTest : public ::testing::TestWithParam<std::size_t> { };

TEST_P(MemberMapGrowthTest, AgreesWithAPlainMapThroughGrowthAndRemovals)
{
    // Names of a few hundred members, entered, replaced and removed in a
    // fixed order drawn at random: the table grows many times and its runs
    // of occupied slots are cut at every place, also across its end; from
    // its smallest size, or from room reserved for a number of members (a
    // size no power of two).
    std::vector<CountedChild> aChildren(4);
    std::vector<String> aNames;
    for (int i = 0; i < 400; ++i)
        aNames.push_back(nameOf(i));
    MemberMap aMap;
    aMap.reserve(GetParam());
    std::map<String, CountedChild*> aModel;
    std::mt19937 aDraw(29);
    for (int nStep = 0; nStep < 40000; ++nStep) {
        const String& rName = aNames[aDraw() % (nStep < 20000 ? aNames.size() : 40)];
        CountedChild* pChild = &aChildren[aDraw() % aChildren.size()];
        switch (aDraw() % 4) {
        case 0:
            EXPECT_EQ(aMap.insert(keyOf(rName), pChild), aModel.emplace(rName, pChild).second);
            break;
        case 1:
            aMap.assign(keyOf(rName), pChild);
            aModel[rName] = pChild;
            break;
        default:
            EXPECT_EQ(aMap.erase(rName), aModel.erase(rName) == 1);
        }
        ASSERT_EQ(aMap.size(), aModel.size()) << "step " << nStep;
        if (nStep % 997 != 0)
            continue;
        for (const String& rOther : aNames) {
            const MemberMap::Member* pFound = aMap.find(rOther);
            const auto aExpected = aModel.find(rOther);
            ASSERT_EQ(pFound != nullptr, aExpected != aModel.end()) << "step " << nStep;
            if (pFound != nullptr) {
                EXPECT_TRUE(pFound->aName.view() == rOther) << toUtf8(rOther);
                EXPECT_EQ(pFound->xContent.get(), aExpected->second);
            }
        }
    }
    int nHeld = 0;
    for (const CountedChild& rChild : aChildren)
        nHeld += rChild.m_nHolders;
    EXPECT_EQ(nHeld, int(aModel.size()));
    aMap.clear();
    for (const CountedChild& rChild : aChildren)
        EXPECT_EQ(rChild.m_nHolders, 0);
    EXPECT_FALSE(aMap.contains(aNames[0]));
}

INSTANTIATE_TEST_SUITE_P(Reserved, MemberMapGrowthTest, ::testing::Values(0, 333));

TEST(MemberMapTest, AKeyIsTheEndOfItsPathOrKeptApart)
{
    struct Case {
        std::u16string_view aPath;
        std::u16string_view aName;
        bool bInThePath;
    };
    const Case aCases[] = {
        { u"/folder/name", u"name", true },
        { u"/folder/name", u"/folder/name", true }, // the top node's members: the whole path
        { u"/", u"/", true },
        { u"/folder/other", u"name", false }, // renamed before it entered
        { u"/folder/ame", u"name", false }, // longer than the path's end
        { u"/folder/näme", u"näme", true },
    };
    for (const Case& rCase : aCases) {
        const SharedPath aPath(rCase.aPath);
        const MemberKey aKey(aPath, rCase.aName);
        EXPECT_EQ(aKey.view(), rCase.aName) << toUtf8(rCase.aPath);
        EXPECT_EQ(aKey.hash(), MemberKey::hashOf(rCase.aName));
        EXPECT_EQ(aKey.view().data() >= aPath.view().data()
                && aKey.view().data() < aPath.view().data() + aPath.view().size(),
            rCase.bInThePath)
            << toUtf8(rCase.aPath);
    }
}

TEST(MemberMapTest, AChildsKeyIsItsPathsLastComponent)
{
    const std::pair<std::u16string_view, std::u16string_view> aCases[]
        = { { u"/folder/name", u"name" }, { u"/name", u"name" }, { u"/", u"" },
              { u"/a/b/c.d e", u"c.d e" }, { u"name", u"name" } };
    for (const auto& [aText, aName] : aCases) {
        const SharedPath aPath(aText);
        const MemberKey aKey = MemberKey::lastComponentOf(aPath);
        EXPECT_TRUE(aKey.view() == aName) << toUtf8(aText);
        EXPECT_EQ(aKey.view().data(), aPath.view().data() + aText.size() - aName.size())
            << toUtf8(aText);
    }
}

TEST(MemberMapTest, InsertKeepsTheFirstChildAssignReplacesIt)
{
    CountedChild aFirst, aSecond;
    MemberMap aMap;
    const SharedPath aOldPath(u"/folder/name");
    EXPECT_TRUE(aMap.insert(MemberKey(aOldPath, u"name"), &aFirst));
    EXPECT_FALSE(aMap.insert(keyOf(u"name"), &aSecond));
    EXPECT_EQ(aMap.find(u"name")->xContent.get(), &aFirst);
    EXPECT_EQ(aSecond.m_nHolders, 0);

    aMap.assign(keyOf(u"name"), &aSecond);
    EXPECT_EQ(aMap.size(), 1u);
    EXPECT_EQ(aMap.find(u"name")->xContent.get(), &aSecond);
    // The key the name entered with stays.
    EXPECT_EQ(aMap.find(u"name")->aName.view().data(), aOldPath.view().data() + 8);
    EXPECT_EQ(aFirst.m_nHolders, 0);
    EXPECT_EQ(aSecond.m_nHolders, 1);
}

TEST(MemberMapTest, KeepsTheOrderOfEntryAndFillsAGapWithTheLast)
{
    CountedChild aChild;
    MemberMap aMap;
    for (std::u16string_view aName : { u"a", u"b", u"c", u"d" })
        aMap.insert(keyOf(String(aName)), &aChild);
    aMap.erase(u"b");
    std::vector<String> aOrder;
    for (const MemberMap::Member& rMember : aMap)
        aOrder.push_back(rMember.aName.str());
    EXPECT_TRUE(aOrder == (std::vector<String> { u"a", u"d", u"c" }));
    aMap.erase(*aMap.find(u"c"));
    EXPECT_EQ(aMap.size(), 2u);
    EXPECT_TRUE(aMap.contains(u"a") && aMap.contains(u"d"));
    EXPECT_EQ(aChild.m_nHolders, 2);
}

TEST(MemberMapTest, ReservedRoomKeepsTheMembersInPlace)
{
    CountedChild aChild;
    MemberMap aMap;
    aMap.reserve(1000);
    aMap.insert(keyOf(nameOf(0)), &aChild);
    const MemberMap::Member* pFirst = aMap.find(nameOf(0));
    for (int i = 1; i < 1000; ++i)
        aMap.insert(keyOf(nameOf(i)), &aChild);
    EXPECT_EQ(aMap.find(nameOf(0)), pFirst);
    for (int i = 0; i < 1000; ++i)
        ASSERT_TRUE(aMap.contains(nameOf(i))) << i;
}

TEST(MemberMapTest, MovedAndSwappedMapsTakeTheirChildren)
{
    CountedChild aChild;
    MemberMap aMap;
    aMap.insert(keyOf(u"one"), &aChild);
    MemberMap aOther;
    aOther.insert(keyOf(u"two"), &aChild);
    aOther.insert(keyOf(u"three"), &aChild);
    aMap.swap(aOther);
    EXPECT_TRUE(aMap.contains(u"two") && aMap.contains(u"three") && !aMap.contains(u"one"));
    EXPECT_TRUE(aOther.contains(u"one") && aOther.size() == 1);
    {
        MemberMap aTaken(std::move(aMap));
        EXPECT_TRUE(aMap.empty());
        EXPECT_FALSE(aMap.contains(u"two"));
        EXPECT_EQ(aTaken.size(), 2u);
        aOther = std::move(aTaken);
        EXPECT_EQ(aChild.m_nHolders, 2);
    }
    EXPECT_TRUE(aOther.contains(u"three"));
    EXPECT_TRUE(aMap.insert(keyOf(u"again"), &aChild));
    EXPECT_EQ(aChild.m_nHolders, 3);
}

} // namespace
} // namespace com::kel::vona::test
