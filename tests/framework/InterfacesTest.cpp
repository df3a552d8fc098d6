// Interface type names, fixed enum values and records carried in Any values.
#include <com/kel/vona/awt.hpp>
#include <com/kel/vona/beans.hpp>
#include <com/kel/vona/config.hpp>
#include <com/kel/vona/frame.hpp>
#include <com/kel/vona/hierarchy.hpp>
#include <com/kel/vona/io.hpp>
#include <com/kel/vona/plixo.hpp>
#include <com/kel/vona/task.hpp>
#include <com/kel/vona/ucb.hpp>
#include <com/kel/vona/util.hpp>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace com::kel::vona;

namespace {

// Pins down what the interface headers promise at run time: type names and type classes, enum
// numbers, and how records and exceptions travel in an Any. The first test walks a table of
// expected descriptions. The later ones build values by hand, put them into an Any or throw them,
// and compare what comes out with what went in. The tests share no state, so their order does not
// matter.
struct NamedType {
    Type aType;
    const char16_t* pName;
    TypeClass eClass;
};

// The expected names are spelled out as literals, so moving a type to another namespace fails here
// even where all the code using it would still compile.
TEST(InterfacesTest, TypesCarryTheirFullNames)
{
    // The last row fixes the naming rule for sequences: "[]" followed by the element's name. A
    // Reference adds no mark of its own, so a sequence of references to XContent is named after
    // the interface alone.
    const std::vector<NamedType> aCases = {
        { getType<ucb::Command>(), u"com.kel.vona.ucb.Command", TypeClass::STRUCT },
        { getType<ucb::OpenCommandArgument>(), u"com.kel.vona.ucb.OpenCommandArgument",
            TypeClass::STRUCT },
        { getType<ucb::ContentEvent>(), u"com.kel.vona.ucb.ContentEvent", TypeClass::STRUCT },
        { getType<ucb::PropertyValueInfo>(), u"com.kel.vona.ucb.PropertyValueInfo",
            TypeClass::STRUCT },
        { getType<ucb::ContentTaskStatus>(), u"com.kel.vona.ucb.ContentTaskStatus",
            TypeClass::ENUM },
        { getType<ucb::IOErrorCode>(), u"com.kel.vona.ucb.IOErrorCode", TypeClass::ENUM },
        { getType<ucb::IllegalIdentifierException>(),
            u"com.kel.vona.ucb.IllegalIdentifierException", TypeClass::EXCEPTION },
        { getType<ucb::InteractiveIOException>(), u"com.kel.vona.ucb.InteractiveIOException",
            TypeClass::EXCEPTION },
        { getType<ucb::XContent>(), u"com.kel.vona.ucb.XContent", TypeClass::INTERFACE },
        { getType<ucb::XSearchCriteriaMatcherFactory>(),
            u"com.kel.vona.ucb.XSearchCriteriaMatcherFactory", TypeClass::INTERFACE },
        { getType<beans::Property>(), u"com.kel.vona.beans.Property", TypeClass::STRUCT },
        { getType<beans::PropertyState>(), u"com.kel.vona.beans.PropertyState", TypeClass::ENUM },
        { getType<beans::UnknownPropertyException>(),
            u"com.kel.vona.beans.UnknownPropertyException", TypeClass::EXCEPTION },
        { getType<beans::XPropertiesChangeListener>(),
            u"com.kel.vona.beans.XPropertiesChangeListener", TypeClass::INTERFACE },
        { getType<io::NotConnectedException>(), u"com.kel.vona.io.NotConnectedException",
            TypeClass::EXCEPTION },
        { getType<io::XActiveDataControl>(), u"com.kel.vona.io.XActiveDataControl",
            TypeClass::INTERFACE },
        { getType<task::InteractionClassification>(),
            u"com.kel.vona.task.InteractionClassification", TypeClass::ENUM },
        { getType<task::XInteractionRetry>(), u"com.kel.vona.task.XInteractionRetry",
            TypeClass::INTERFACE },
        { getType<plixo::SearchInfo>(), u"com.kel.vona.plixo.SearchInfo", TypeClass::STRUCT },
        { getType<plixo::SearchRecursion>(), u"com.kel.vona.plixo.SearchRecursion",
            TypeClass::ENUM },
        { getType<plixo::TransferInfo>(), u"com.kel.vona.plixo.TransferInfo", TypeClass::STRUCT },
        { getType<util::DateTime>(), u"com.kel.vona.util.DateTime", TypeClass::STRUCT },
        { getType<awt::XBitmap>(), u"com.kel.vona.awt.XBitmap", TypeClass::INTERFACE },
        { getType<frame::XConfigManager>(), u"com.kel.vona.frame.XConfigManager",
            TypeClass::INTERFACE },
        { getType<hierarchy::UnxDesktopEnvironment>(),
            u"com.kel.vona.hierarchy.UnxDesktopEnvironment", TypeClass::STRUCT },
        { getType<hierarchy::XLineInputStream>(), u"com.kel.vona.hierarchy.XLineInputStream",
            TypeClass::INTERFACE },
        { getType<hierarchy::XContentHierarchy>(), u"com.kel.vona.hierarchy.XContentHierarchy",
            TypeClass::INTERFACE },
        { getType<Sequence<Reference<ucb::XContent>>>(), u"[]com.kel.vona.ucb.XContent",
            TypeClass::SEQUENCE },
    };
    for (const auto& rCase : aCases) {
        EXPECT_EQ(rCase.aType.getTypeName(), rCase.pName);
        // The type class alone would not tell which row failed, so the name is added to the
        // message.
        EXPECT_EQ(rCase.aType.getTypeClass(), rCase.eClass) << toAscii(rCase.pName);
    }
}

// The enums' numbers are part of what clients exchange; a shifted value breaks them silently.
TEST(InterfacesTest, EnumValuesAreFixed)
{
    // The casts compare plain numbers. Where an enum numbers its members implicitly, a new member
    // ahead of NOT_EXISTING would turn its 22 into 23 and fail here; new members belong behind the
    // existing ones.
    EXPECT_EQ(Int32(ucb::ContentTaskStatus::ABORTED), 3);
    EXPECT_EQ(Int32(ucb::PropertyValueState::INVALID_TYPE), 3);
    EXPECT_EQ(Int32(ucb::IOErrorCode::GENERAL), 12);
    EXPECT_EQ(Int32(ucb::IOErrorCode::NOT_EXISTING), 22);
    EXPECT_EQ(Int32(ucb::IOErrorCode::WRONG_VERSION), 35);
    EXPECT_EQ(Int32(beans::PropertyState::AMBIGUOUS_VALUE), 2);
    EXPECT_EQ(Int32(task::InteractionClassification::QUERY), 3);
    EXPECT_EQ(Int32(plixo::SearchRecursion::DEEP), 2);
}

// Records travel in Any values: they come back whole and are told apart by their type names.
TEST(InterfacesTest, RecordsRoundTripThroughAny)
{
    // The operand is itself an Any inside the record. The explicit String fixes the type it holds,
    // which the get<String>() at the end of the round trip depends on.
    plixo::SearchTerm aTerm { u"Title", plixo::SearchOperator::CONTAINS, Any(String(u"doc")),
        false };
    plixo::SearchInfo aInfo;
    // One criterium holding one term: the values lie two sequences deep, so the comparison below
    // also covers the nested contents.
    aInfo.Criteria = Sequence<plixo::SearchCriterium>(
        { plixo::SearchCriterium { Sequence<plixo::SearchTerm>({ aTerm }) } });
    aInfo.Recursion = plixo::SearchRecursion::ONE_LEVEL;
    aInfo.FollowIndirections = true;

    Any aValue(aInfo);
    EXPECT_EQ(aValue.getValueTypeName(), u"com.kel.vona.plixo.SearchInfo");
    // TransferInfo is a struct as well, so the type class cannot tell the two apart; the exact
    // type must.
    EXPECT_FALSE(aValue.has<plixo::TransferInfo>());
    plixo::SearchInfo aBack;
    // Asserted rather than expected, because the lines below index into the sequences that this
    // call fills.
    ASSERT_TRUE(aValue.get(aBack));
    EXPECT_EQ(aBack, aInfo);
    // Reaches through both sequences into the inner Any, whose type and text must have survived
    // the trip as well.
    EXPECT_EQ(aBack.Criteria[0].Terms[0].Operand.get<String>(), u"doc");

    ucb::PropertyValueInfo aEntry;
    aEntry.Name = u"Title";
    aEntry.ValueState = ucb::PropertyValueState::PROCESSED;
    Any aEntries(Sequence<ucb::PropertyValueInfo>({ aEntry }));
    // The "[]" naming rule holds for a sequence inside an Any too, here with a struct as the
    // element.
    EXPECT_EQ(aEntries.getValueTypeName(), u"[]com.kel.vona.ucb.PropertyValueInfo");
    EXPECT_EQ(aEntries.get<Sequence<ucb::PropertyValueInfo>>()[0], aEntry);
}

// Interaction requests are exceptions that are also records: they are thrown and carried in Any.
TEST(InterfacesTest, InteractionRequestsKeepTheirFields)
{
    ucb::InteractiveIOException aRequest(
        u"", {}, task::InteractionClassification::ERROR, ucb::IOErrorCode::ACCESS_DENIED);
    Any aValue(aRequest);
    EXPECT_EQ(aValue.getValueTypeName(), u"com.kel.vona.ucb.InteractiveIOException");
    // An exception keeps its own type class inside an Any, although its fields are read back like
    // those of a record.
    EXPECT_EQ(aValue.getValueTypeClass(), TypeClass::EXCEPTION);
    EXPECT_EQ(aValue.get<ucb::InteractiveIOException>().Code, ucb::IOErrorCode::ACCESS_DENIED);

    try {
        // Thrown as the most derived type and caught by reference to a base. Catching by value
        // would slice off ID and make the cast below invalid.
        throw ucb::InteractivePLIXOException(
            u"m", {}, task::InteractionClassification::ERROR, 122962, Sequence<String>());
    } catch (const task::ClassifiedInteractionRequest& rCaught) {
        EXPECT_EQ(rCaught.Message, u"m");
        // The static_cast is unchecked; it holds only because the throw just above fixes the
        // dynamic type.
        EXPECT_EQ(static_cast<const ucb::InteractivePLIXOException&>(rCaught).ID, 122962);
    }
    // EXPECT_THROW also accepts classes derived from the one it names, so this line checks that
    // NotConnectedException can be handled as an IOException.
    EXPECT_THROW(throw io::NotConnectedException(), io::IOException);
}

} // namespace
