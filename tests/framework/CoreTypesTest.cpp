// Any values, interface queries on derived objects and weak references.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include <com/kel/vona/util.hpp>
#include <vona/WeakObject.hpp>

using namespace com::kel::vona;

namespace {

// Any, Sequence, Reference and WeakReference are checked for what they hold, share and let go. The
// two interfaces, the struct and the enum declared first are given type names by macros, so that
// an Any can hold and name them. One object implements both interfaces and serves the queries
// between them. It can count its last release in a counter the test owns, which shows whether a
// holder kept it alive and whether it was released just once.
class XFirst : public lang::XInterface {
    VONA_INTERFACE(test.XFirst)
    virtual int first() = 0;
};

class XSecond : public lang::XInterface {
    VONA_INTERFACE(test.XSecond)
    virtual int second() = 0;
};

struct Record {
    VONA_STRUCT(test.Record)
    String Name;
    Int32 Value = 0;
};

enum class Colour : Int32 { RED, GREEN };
// The name given here is the one an Any holding a Colour reports, in place of that of its Int32
// base.
VONA_ENUM(Colour, test.Colour)

class Both : public WeakObject, public XFirst, public XSecond {
public:
    // The counter is optional and not owned; when given, it must outlive the object, which writes
    // to it on its last release.
    explicit Both(std::atomic<int>* pLastReleases = nullptr)
        : m_pLastReleases(pLastReleases)
    {
    }
    Any queryInterface(const Type& rType) override
    {
        // XFirst and XSecond each bring an XInterface base of their own, so the casts say which
        // part of the object answers. A type neither of them answers is passed on to WeakObject.
        Any aAnswer
            = queryInterfaces(rType, static_cast<XFirst*>(this), static_cast<XSecond*>(this));
        return aAnswer.hasValue() ? aAnswer : WeakObject::queryInterface(rType);
    }
    // Holds taken through either interface count on the one WeakObject, so the object dies once,
    // after the last of them.
    VONA_FORWARD_REFCOUNT(WeakObject)
    int first() override { return 1; }
    int second() override { return 2; }

protected:
    void onLastRelease() override
    {
        if (m_pLastReleases)
            ++*m_pLastReleases;
    }

private:
    std::atomic<int>* m_pLastReleases;
};

} // namespace

TEST(AnyTest, RoundTripsEveryTypeClass)
{
    EXPECT_FALSE(Any().hasValue());
    EXPECT_EQ(Any().getValueTypeName(), u"void");
    EXPECT_EQ(Any(true).getValueTypeName(), u"boolean");
    EXPECT_EQ(Any(Int8(-3)).get<Int8>(), -3);
    EXPECT_EQ(Any(Int16(7)).getValueTypeName(), u"short");
    EXPECT_EQ(Any(Int32(42)).get<Int32>(), 42);
    EXPECT_EQ(Any(Int64(1) << 40).getValueTypeName(), u"hyper");
    EXPECT_DOUBLE_EQ(Any(2.5).get<double>(), 2.5);
    EXPECT_EQ(Any(u"text").getValueTypeName(), u"string");
    EXPECT_EQ(Any(String(u"text")).get<String>(), u"text");
    static constexpr char16_t aLongText[]
        = u"a text past the small-string size, with \u00e9 and a NUL: \0.";
    // The length is passed because the text has a NUL inside; the size less one leaves out only
    // the terminator. The check of the last character shows that nothing was cut at the NUL.
    const String aLong(aLongText, std::size(aLongText) - 1);
    ASSERT_EQ(aLong.back(), u'.');
    EXPECT_EQ(Any(aLong).get<String>(), aLong);
    EXPECT_EQ(Any(String()).get<String>(), u"");
    EXPECT_EQ(Any(getType<Int32>()).get<Type>(), getType<Int32>());
    EXPECT_EQ(Any(Colour::GREEN).get<Colour>(), Colour::GREEN);
    EXPECT_EQ(Any(Colour::GREEN).getValueTypeName(), u"test.Colour");
    Record aRecord { u"n", 5 };
    EXPECT_EQ(Any(aRecord).get<Record>().Value, 5);
    EXPECT_EQ(Any(aRecord).getValueTypeName(), u"test.Record");
    EXPECT_EQ(Any(Sequence<String> { u"a", u"b" }).getValueTypeName(), u"[]string");
    EXPECT_EQ(Any(Sequence<Any> { Any(Int32(1)) }).getValueTypeName(), u"[]any");
    // Exceptions can be held as values too, with a type class of their own.
    EXPECT_EQ(Any(lang::IllegalArgumentException(u"bad")).getValueType().getTypeClass(),
        TypeClass::EXCEPTION);
}

TEST(AnyTest, WidensIntegersAndRefusesOtherTypes)
{
    Int64 nWide = 0;
    // Widening keeps the sign: an Int8 of -5 arrives as an Int64 of -5.
    EXPECT_TRUE(Any(Int8(-5)).get(nWide));
    EXPECT_EQ(nWide, -5);
    Int16 nNarrow = 0;
    // The types decide, not the value: 5 would fit an Int16, yet an Int32 is not narrowed.
    EXPECT_FALSE(Any(Int32(5)).get(nNarrow));
    String aText;
    EXPECT_FALSE(Any(Int32(5)).get(aText));
    // The get without an output argument has no way to answer false, so it throws on a type that
    // does not match.
    EXPECT_THROW(Any(true).get<String>(), lang::IllegalArgumentException);
    EXPECT_TRUE(Any(Int32(1)) == Any(Int32(1)));
    // Equality does not widen as get does: the same number in two integer types is unequal.
    EXPECT_FALSE(Any(Int32(1)) == Any(Int16(1)));
}

TEST(AnyTest, ViewsOnlyAHeldString)
{
    static constexpr char16_t aLongText[] = u"a string past the small-string size: \u00e9\0.";
    const String aLong(aLongText, std::size(aLongText) - 1);
    std::u16string_view aView = u"untouched";
    // A view owns no text, so the Any is a named value that lives as long as its characters are
    // read.
    const Any aHeld(aLong);
    ASSERT_TRUE(aHeld.viewString(aView));
    EXPECT_EQ(aView, aLong);
    // Six characters from position 2 of "a string past" are "string". An Any made from a view
    // holds a string like any other.
    const Any aFromView(aView.substr(2, 6));
    EXPECT_EQ(aFromView, Any(String(u"string")));
    EXPECT_EQ(aFromView.getValueTypeName(), u"string");
    EXPECT_EQ(Any(std::u16string_view()), Any(String())) << "a view of nothing is the empty string";
    // This Any is gone after the line, so only the length of the view is looked at afterwards.
    ASSERT_TRUE(Any(String()).viewString(aView));
    EXPECT_TRUE(aView.empty());
    // The view is set again to show that a refusal leaves the caller's variable alone.
    aView = u"untouched";
    for (const Any& rOther : { Any(), Any(Int32(7)), Any(true), Any(Sequence<String> { u"a" }) })
        EXPECT_FALSE(rOther.viewString(aView));
    EXPECT_EQ(aView, u"untouched");
}

TEST(AnyTest, EqualityFollowsTheHeldValue)
{
    Reference<XFirst> xObject(new Both);
    Reference<XSecond> xSameObject(xObject, Query);
    // These two reach the same object through its two different XInterface bases, so their
    // addresses differ although the object is one.
    Reference<lang::XInterface> xViaFirst(static_cast<lang::XInterface*>(xObject.get()));
    Reference<lang::XInterface> xViaSecond(static_cast<lang::XInterface*>(xSameObject.get()));
    const Any aText(String(u"text"));
    struct Case {
        Any aLeft;
        Any aRight;
        bool bEqual;
    };
    // Both the type and the value count. Zero equals minus zero, as numbers compare and not bits;
    // "text" with a NUL behind it has length 5 and differs from "text". One object held as XFirst
    // and as XSecond is unequal, but held twice as XInterface it is equal, whichever base the
    // pointer came through.
    const Case aCases[] = {
        { Any(), Any(), true },
        { Any(), Any(false), false },
        { Any(true), Any(true), true },
        { Any(Int64(-1)), Any(Int64(-1)), true },
        { Any(Int8(-1)), Any(Int16(-1)), false },
        { Any(0.0), Any(-0.0), true },
        { Any(2.5), Any(2.25), false },
        { Any(Colour::RED), Any(Colour::GREEN), false },
        { aText, aText, true },
        { aText, Any(u"text"), true },
        { aText, Any(u"other"), false },
        { aText, Any(String(u"text\0", 5)), false },
        { Any(String()), Any(u""), true },
        { Any(xObject), Any(xObject), true },
        { Any(xObject), Any(Reference<XFirst>(new Both)), false },
        { Any(xObject), Any(xSameObject), false },
        { Any(xViaFirst), Any(xViaSecond), true },
        { Any(Reference<XFirst>()), Any(Reference<XFirst>()), true },
    };
    for (std::size_t nCase = 0; nCase < std::size(aCases); ++nCase) {
        SCOPED_TRACE(nCase);
        EXPECT_EQ(aCases[nCase].aLeft == aCases[nCase].aRight, aCases[nCase].bEqual);
        // Each pair is compared both ways round, since the answer must not depend on which side
        // asks.
        EXPECT_EQ(aCases[nCase].aRight == aCases[nCase].aLeft, aCases[nCase].bEqual);
    }
}

// A date is kept in the Any itself when its fields fit, shared otherwise; a
// copy, a move or an assignment over a value of another kind keeps it whole
// either way.
TEST(AnyTest, DatesKeepEveryFieldHoweverTheyAreKept)
{
    // The third row has the largest values that 7, 6, 6, 5, 5, 4 and 16 bits can hold. The three
    // after it each take one field one step past that: 128 hundredths, 64 seconds, month 16. The
    // last fills every field with 65535.
    const util::DateTime aDates[] = {
        {},
        { 99, 59, 59, 23, 31, 12, 2026 },
        { 127, 63, 63, 31, 31, 15, 65535 },
        { 128, 0, 0, 0, 1, 1, 2026 },
        { 0, 64, 0, 0, 1, 1, 2026 },
        { 0, 0, 0, 0, 1, 16, 2026 },
        { 65535, 65535, 65535, 65535, 65535, 65535, 65535 },
    };
    for (const util::DateTime& rDate : aDates) {
        SCOPED_TRACE(testing::Message() << rDate.HundredthSeconds << " " << rDate.Month);
        const Any aHeld(rDate);
        EXPECT_EQ(aHeld.get<util::DateTime>(), rDate);
        EXPECT_TRUE(aHeld.has<util::DateTime>());
        EXPECT_EQ(aHeld.getValueTypeName(), u"com.kel.vona.util.DateTime");
        EXPECT_EQ(aHeld, Any(rDate));
        Any aCopy(aHeld);
        EXPECT_EQ(aCopy.get<util::DateTime>(), rDate);
        // The target first holds a long string, so the assignment has to let go of that before it
        // keeps the date.
        Any aOther(String(u"a text that is long enough to be shared"));
        aOther = aCopy;
        EXPECT_EQ(aOther.get<util::DateTime>(), rDate);
        Any aMoved(std::move(aCopy));
        // A moved-from Any is empty, not merely unspecified, and may still be asked.
        EXPECT_FALSE(aCopy.hasValue());
        EXPECT_EQ(aMoved, aHeld);
        // The date gives way to an integer and then comes back, so neither kind may leave traces
        // in the other.
        aMoved = Any(Int64(-1));
        EXPECT_EQ(aMoved.get<Int64>(), -1);
        aMoved = aHeld;
        EXPECT_EQ(aMoved.get<util::DateTime>(), rDate);
        String aText;
        EXPECT_FALSE(aHeld.get(aText));
        // The seven dates all differ, so each equals only itself, also when one of the two is kept
        // inline and the other is shared.
        for (const util::DateTime& rOther : aDates)
            EXPECT_EQ(aHeld == Any(rOther), rDate == rOther);
    }
}

// Only a value that holds no object says it is kept inline: a client may
// keep such a value beyond the life of anything it came from.
TEST(AnyTest, SaysWhetherItsValueIsKeptInline)
{
    const Reference<XFirst> xFirst(new Both());
    // The value can decide as well as the type: a date with 99 hundredths is inline, one with 128
    // is not. A string is not, even with a single character.
    const struct {
        const char* pWhat;
        Any aValue;
        bool bInline;
    } aCases[] = {
        { "void", Any(), true },
        { "boolean", Any(true), true },
        { "hyper", Any(Int64(-1)), true },
        { "double", Any(2.5), true },
        { "enum", Any(Colour::GREEN), true },
        { "date that fits", Any(util::DateTime { 99, 59, 59, 23, 31, 12, 2026 }), true },
        { "date that does not fit", Any(util::DateTime { 128, 0, 0, 0, 1, 1, 2026 }), false },
        { "string", Any(String(u"a")), false },
        { "record", Any(Record { u"a", 1 }), false },
        { "sequence", Any(Sequence<Int32>(2)), false },
        { "interface", Any(xFirst), false },
    };
    for (const auto& rCase : aCases) {
        SCOPED_TRACE(rCase.pWhat);
        EXPECT_EQ(rCase.aValue.isKeptInline(), rCase.bInline);
        // A copy must give the same answer as the value it was made from.
        EXPECT_EQ(Any(rCase.aValue).isKeptInline(), rCase.bInline);
    }
}

TEST(AnyTest, HeldInterfaceLivesWhileACopyHoldsIt)
{
    std::atomic<int> nLastReleases { 0 };
    Any aFirst;
    aFirst = Any(Reference<XFirst>(new Both(&nLastReleases)));
    Any aCopy(aFirst);
    // Assigning an Any to itself must not release the object before taking it again, or the only
    // hold could be lost on the way.
    Any& rAlias = aCopy;
    aCopy = rAlias;
    Any aMoved(std::move(aFirst));
    EXPECT_FALSE(aFirst.hasValue());
    // The move emptied aFirst and this empties the copy, so aMoved is now the only holder.
    aCopy.clear();
    EXPECT_FALSE(aCopy.hasValue());
    Reference<XSecond> xSecond;
    ASSERT_TRUE(aMoved.get(xSecond));
    // Overwriting the Any drops its hold. The object lives on through xSecond alone, so the count
    // stays 0 until that is cleared.
    aMoved = Any(Int32(3));
    EXPECT_EQ(aMoved.get<Int64>(), 3);
    EXPECT_EQ(nLastReleases, 0);
    EXPECT_EQ(xSecond->second(), 2);
    xSecond.clear();
    EXPECT_EQ(nLastReleases, 1);
}

TEST(AnyTest, TakesTheHoldOfAReferenceMovedIn)
{
    std::atomic<int> nLastReleases { 0 };
    Reference<XFirst> xFirst(new Both(&nLastReleases));
    // A second hold, so that one release too many by the Any would show as a last release while
    // this one still stands.
    Reference<XFirst> xKept(xFirst);
    {
        const Any aHeld(std::move(xFirst));
        EXPECT_FALSE(xFirst.is());
        // This adds a hold of its own, which ends with the block just as the Any's does.
        Reference<XSecond> xSecond;
        ASSERT_TRUE(aHeld.get(xSecond));
        EXPECT_EQ(xSecond->second(), 2);
    }
    // The Any let go of the hold it took, and only of that.
    EXPECT_EQ(nLastReleases, 0);
    xKept.clear();
    EXPECT_EQ(nLastReleases, 1);
}

TEST(SequenceTest, CopiesShareUntilOneWrites)
{
    Sequence<String> aFirst { u"one", u"a second text past the small-string size" };
    Sequence<String> aSecond = aFirst;
    EXPECT_TRUE(aFirst.sharesElementsWith(aSecond));
    EXPECT_TRUE(aFirst.isShared());
    // Writing through the index first gives aSecond elements of its own. That leaves aFirst as the
    // only holder of the old ones, so it no longer counts as shared either.
    aSecond[1] = u"changed";
    EXPECT_FALSE(aFirst.sharesElementsWith(aSecond));
    EXPECT_FALSE(aFirst.isShared());
    EXPECT_EQ(aFirst[1], u"a second text past the small-string size");
    EXPECT_EQ(aSecond[1], u"changed");
    EXPECT_EQ(aSecond[0], u"one");
    // Asking for a writable array would copy shared elements, but alone the address stays the
    // same. The move below hands over that same array without copying it.
    const String* pOwn = aSecond.getArray();
    EXPECT_EQ(aSecond.getArray(), pOwn) << "a sequence alone writes in place";
    Sequence<String> aMoved = std::move(aSecond);
    EXPECT_TRUE(aSecond.empty());
    EXPECT_EQ(aMoved.getConstArray(), pOwn);
    // Two empty sequences are equal, yet have no elements to share.
    EXPECT_FALSE(Sequence<String>().sharesElementsWith(Sequence<String>()));
    EXPECT_EQ(Sequence<String>(), Sequence<String>(std::vector<String>()));
}

TEST(SequenceTest, LengthChangesKeepTheElementsAndFillWithDefaults)
{
    struct Case {
        Int32 nLength;
        std::vector<Int32> aExpected;
    };
    // From three elements the length goes down to 2, up to 5, far up to 40 and down to 0; places
    // past the third are filled with 0.
    const Case aCases[] = {
        { 2, { 1, 2 } },
        { 5, { 1, 2, 3, 0, 0 } },
        { 40,
            [] {
                std::vector<Int32> a(40, 0);
                a[0] = 1, a[1] = 2, a[2] = 3;
                return a;
            }() },
        { 0, {} },
    };
    for (bool bShared : { false, true }) {
        for (const Case& rCase : aCases) {
            SCOPED_TRACE(rCase.nLength);
            Sequence<Int32> aSequence { 1, 2, 3 };
            // In the shared round this holds the same elements, and must still read 1, 2, 3 after
            // the other's length has changed.
            const Sequence<Int32> aOther = bShared ? aSequence : Sequence<Int32>();
            aSequence.realloc(rCase.nLength);
            EXPECT_EQ(std::vector<Int32>(aSequence.begin(), aSequence.end()), rCase.aExpected);
            EXPECT_EQ(aOther, bShared ? (Sequence<Int32> { 1, 2, 3 }) : Sequence<Int32>());
        }
    }
    Sequence<String> aTexts(3);
    // Shrinking to 1 and growing to 2 must make a new empty string in the second place, not bring
    // back the one dropped.
    aTexts.realloc(1);
    aTexts.realloc(2);
    EXPECT_EQ(aTexts, (Sequence<String> { u"", u"" }));
}

TEST(SequenceTest, PushBackTakesItsOwnElementsAndLeavesSharersAlone)
{
    Sequence<String> aTexts;
    aTexts.push_back(u"the first text, longer than the small-string size");
    // The argument is an element of the sequence itself, and growing may move the elements to new
    // memory. It has to be copied before the old memory goes. One and twenty make the 21 checked
    // below.
    for (int i = 0; i < 20; ++i)
        aTexts.push_back(aTexts[0]);
    ASSERT_EQ(aTexts.getLength(), 21);
    for (const String& rText : aTexts)
        EXPECT_EQ(rText, u"the first text, longer than the small-string size");
    // From here the elements are shared, so the next push must part the two: 21 stay here and 22
    // are there.
    const Sequence<String> aBefore = aTexts;
    aTexts.push_back(u"last");
    EXPECT_EQ(aBefore.getLength(), 21);
    EXPECT_EQ(aTexts.getLength(), 22);
    EXPECT_EQ(aTexts[21], u"last");
}

TEST(ReferenceTest, QueryAndIdentityOnAMultiplyDerivedObject)
{
    Reference<XFirst> xFirst(new Both);
    Reference<XSecond> xSecond(xFirst, Query);
    ASSERT_TRUE(xSecond.is());
    EXPECT_EQ(xSecond->second(), 2);
    // References of different interface types are equal when they lead to the same object,
    // although the pointers inside them differ.
    EXPECT_TRUE(xFirst == xSecond);
    EXPECT_FALSE(xFirst == Reference<XFirst>(new Both));
    // A query for an interface the object lacks gives an empty reference and does not throw.
    Reference<lang::XComponent> xNone(xFirst, Query);
    EXPECT_FALSE(xNone.is());

    Any aHeld(xFirst);
    // The Any is named after the interface it was made from, not after the object's class.
    EXPECT_EQ(aHeld.getValueTypeName(), u"test.XFirst");
    Reference<XSecond> xFromAny;
    EXPECT_TRUE(aHeld.get(xFromAny));
    EXPECT_TRUE(xFromAny == xFirst);
    // Asking whether a reference type is held also queries the object, so it agrees with what get
    // would give.
    EXPECT_TRUE(aHeld.has<Reference<XSecond>>());
    EXPECT_FALSE(aHeld.has<Reference<lang::XComponent>>());
}

TEST(WeakObjectTest, WeakReferenceGoesEmptyWhenTheObjectDies)
{
    std::atomic<int> nLastReleases { 0 };
    Reference<XFirst> xFirst(new Both(&nLastReleases));
    // The weak reference adds no hold, so xFirst remains the only one.
    WeakReference<XSecond> aWeak(xFirst);
    // The reference from get holds the object only until this statement ends, so the clear that
    // follows is the last release.
    EXPECT_EQ(aWeak.get()->second(), 2);
    xFirst.clear();
    EXPECT_FALSE(aWeak.get().is());
    EXPECT_EQ(nLastReleases, 1);
}
