// Matching contents against search criteria and their terms.
#include <com/kel/vona/ucb.hpp>
#include <com/kel/vona/util.hpp>
#include <vona/ServiceManager.hpp>
#include <vona/WeakObject.hpp>

#include <gtest/gtest.h>

#include <map>

using namespace com::kel::vona;
using plixo::SearchCriterium;
using plixo::SearchOperator;
using plixo::SearchTerm;

namespace {

// A content whose properties are a fixed table, read through a property task as the provider's
// contents are; it counts the tasks it hands out.
class FakeContent : public WeakObject, public ucb::XPropertyTaskProcessor {
public:
    explicit FakeContent(std::map<String, Any> aProperties)
        : m_aProperties(std::move(aProperties))
    {
    }
    VONA_FORWARD_REFCOUNT(WeakObject)
    Any queryInterface(const Type& rType) override
    {
        Any aAnswer = queryInterfaces(rType, static_cast<ucb::XPropertyTaskProcessor*>(this));
        return aAnswer.hasValue() ? aAnswer : WeakObject::queryInterface(rType);
    }

    Reference<ucb::XPropertyTask> createPropertyTask(ucb::PropertyTaskType,
        const Sequence<beans::PropertyValue>& rProperties,
        const Reference<ucb::XContentTaskEnvironment>&) override
    {
        ++m_nTasks;
        // The task refers to this content's table instead of copying it, so the content has to
        // outlive the tasks it hands out.
        return new GetTask(m_aProperties, rProperties);
    }
    Reference<beans::XPropertySetInfo> getPropertySetInfo() override { return {}; }
    void addPropertiesChangeListener(
        const Sequence<String>&, const Reference<beans::XPropertiesChangeListener>&) override
    {
    }
    void removePropertiesChangeListener(
        const Sequence<String>&, const Reference<beans::XPropertiesChangeListener>&) override
    {
    }

    int m_nTasks = 0;

private:
    class GetTask : public WeakObject, public ucb::XPropertyTask {
    public:
        GetTask(const std::map<String, Any>& rTable, const Sequence<beans::PropertyValue>& rRequest)
            : m_rTable(rTable)
        {
            for (const auto& rValue : rRequest)
                m_aEntries.push_back(
                    ucb::PropertyValueInfo { rValue, ucb::PropertyValueState::UNPROCESSED });
        }
        VONA_FORWARD_REFCOUNT(WeakObject)
        Any queryInterface(const Type& rType) override
        {
            Any aAnswer = queryInterfaces(rType, static_cast<ucb::XPropertyTask*>(this),
                static_cast<ucb::XContentTask*>(this));
            return aAnswer.hasValue() ? aAnswer : WeakObject::queryInterface(rType);
        }
        // Runs at once in the caller's thread, so values are there on return and getStatus can
        // report DONE without keeping a state.
        void start() override { execute(); }
        // Fills the entries in request order. A name missing from the table is marked
        // INVALID_NAME, keeps its value as requested, and does not stop the later names from being
        // read.
        void execute() override
        {
            for (Int32 i = 0; i < m_aEntries.getLength(); ++i) {
                auto aFound = m_rTable.find(m_aEntries[i].Name);
                if (aFound == m_rTable.end()) {
                    m_aEntries[i].ValueState = ucb::PropertyValueState::INVALID_NAME;
                    continue;
                }
                m_aEntries[i].Value = aFound->second;
                m_aEntries[i].ValueState = ucb::PropertyValueState::PROCESSED;
            }
        }
        void abort() override { }
        ucb::ContentTaskStatus getStatus() override { return ucb::ContentTaskStatus::DONE; }
        Reference<ucb::XContentTaskEnvironment> getEnvironment() override { return {}; }
        ucb::PropertyTaskType getType() override { return ucb::PropertyTaskType::GET; }
        Sequence<ucb::PropertyValueInfo> getProperties() override { return m_aEntries; }

    private:
        const std::map<String, Any>& m_rTable;
        Sequence<ucb::PropertyValueInfo> m_aEntries;
    };

    std::map<String, Any> m_aProperties;
};

// Only the day is given; the other fields keep the defaults of DateTime, so two calls with the
// same day compare equal.
util::DateTime date(UInt16 nYear, UInt16 nMonth, UInt16 nDay)
{
    util::DateTime aDate;
    aDate.Year = nYear;
    aDate.Month = nMonth;
    aDate.Day = nDay;
    return aDate;
}

// The empty default operand serves VALUE_TRUE and VALUE_FALSE, which look at the property alone.
// Case matters unless false is passed last.
SearchTerm term(const char16_t* pName, SearchOperator eOperator, Any aOperand = Any(),
    bool bCaseSensitive = true)
{
    return SearchTerm { pName, eOperator, std::move(aOperand), bCaseSensitive };
}

// The broker makes the matchers; each test gets a fresh fixture and with it a new content whose
// task counter is zero.
class SearchCriteriaMatcherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Reference<lang::XMultiServiceFactory> xManager = createServiceManager("");
        m_xFactory = Reference<ucb::XSearchCriteriaMatcherFactory>(
            xManager->createInstance(u"com.kel.vona.ucb.UniversalContentBroker"), Query);
        ASSERT_TRUE(m_xFactory.is());
    }

    // Builds a new matcher per call, so no result or property value from an earlier call can carry
    // over through it. The task environment is left empty.
    bool matches(const Sequence<SearchCriterium>& rCriteria)
    {
        Reference<ucb::XSearchCriteriaMatcher> xMatcher
            = m_xFactory->createSearchCriteriaMatcher(rCriteria);
        return xMatcher->matches(m_xContent.get(), {});
    }

    Reference<ucb::XSearchCriteriaMatcherFactory> m_xFactory;
    // The table covers text, boolean, integer, floating point and date values. Size is an Int32,
    // so the terms can try operands of other number types against it.
    Reference<FakeContent> m_xContent { new FakeContent({
        { u"Title", Any(String(u"Report \u00C9t\u00E9.txt")) },
        { u"IsFolder", Any(false) },
        { u"IsDocument", Any(true) },
        { u"Size", Any(Int32(1500)) },
        { u"Ratio", Any(0.5) },
        { u"DateModified", Any(date(2024, 3, 15)) },
    }) };
};

// Terms are tried one at a time, so a failure points to a single comparison. A type mismatch or a
// missing property fails the term even for NOT_EQUAL: Size against the text "1500" is neither
// equal nor unequal, and Missing is not unequal to "x".
TEST_F(SearchCriteriaMatcherTest, SingleTerms)
{
    struct Case {
        SearchTerm aTerm;
        bool bMatches;
    };
    // Text is ordered character by character and a prefix comes first: ignoring case, the title is
    // less than itself with an added X, and greater than "rEPORT". Folding covers É as well as
    // ASCII letters. "T.X" is not contained, because the character before the dot is é; an empty
    // operand is contained. Numbers compare by value across types, so Int32 1500 equals 1500.0.
    // VALUE_FALSE wants a boolean that is false, so the text in Title does not satisfy it.
    const Case aCases[] = {
        { term(u"Title", SearchOperator::EQUAL, Any(String(u"Report \u00C9t\u00E9.txt"))), true },
        { term(u"Title", SearchOperator::EQUAL, Any(String(u"report \u00E9t\u00E9.TXT"))), false },
        { term(u"Title", SearchOperator::EQUAL, Any(String(u"report \u00E9t\u00E9.TXT")), false),
            true },
        { term(u"Title", SearchOperator::NOT_EQUAL, Any(String(u"Other"))), true },
        { term(u"Title", SearchOperator::CONTAINS, Any(String(u"port"))), true },
        { term(u"Title", SearchOperator::CONTAINS, Any(String(u"PORT"))), false },
        { term(u"Title", SearchOperator::CONTAINS, Any(String(u"\u00C9T\u00C9")), false), true },
        { term(u"Title", SearchOperator::LESS, Any(String(u"S"))), true },
        // Folded as compared: a value that is a prefix orders first, and so on.
        { term(u"Title", SearchOperator::LESS, Any(String(u"REPORT \u00C9T\u00C9.TXTX")), false),
            true },
        { term(u"Title", SearchOperator::GREATER, Any(String(u"rEPORT")), false), true },
        { term(u"Title", SearchOperator::LESS, Any(String(u"rEPORT")), false), false },
        { term(u"Title", SearchOperator::GREATER, Any(String(u"REPORT \u00E9T\u00C9.TXT")), false),
            false },
        { term(u"Title", SearchOperator::CONTAINS, Any(String(u".TXT")), false), true },
        { term(u"Title", SearchOperator::CONTAINS, Any(String(u"T.X")), false), false },
        { term(u"Title", SearchOperator::CONTAINS, Any(String())), true },
        { term(u"Title", SearchOperator::CONTAINS, Any(String()), false), true },

        { term(u"Title", SearchOperator::GREATER, Any(String(u"S"))), false },
        { term(u"Size", SearchOperator::GREATER, Any(Int64(1000))), true },
        { term(u"Size", SearchOperator::LESS, Any(Int16(1000))), false },
        { term(u"Size", SearchOperator::EQUAL, Any(1500.0)), true },
        { term(u"Ratio", SearchOperator::LESS, Any(Int32(1))), true },
        { term(u"Size", SearchOperator::EQUAL, Any(String(u"1500"))), false },
        { term(u"Size", SearchOperator::NOT_EQUAL, Any(String(u"1500"))), false },
        { term(u"Size", SearchOperator::CONTAINS, Any(String(u"15"))), false },
        { term(u"IsDocument", SearchOperator::VALUE_TRUE), true },
        { term(u"IsFolder", SearchOperator::VALUE_TRUE), false },
        { term(u"IsFolder", SearchOperator::VALUE_FALSE), true },
        { term(u"Title", SearchOperator::VALUE_FALSE), false },
        { term(u"IsFolder", SearchOperator::EQUAL, Any(false)), true },
        { term(u"DateModified", SearchOperator::GREATER, Any(date(2023, 12, 31))), true },
        { term(u"DateModified", SearchOperator::LESS, Any(date(2024, 3, 16))), true },
        { term(u"DateModified", SearchOperator::EQUAL, Any(date(2024, 3, 15))), true },
        { term(u"Missing", SearchOperator::NOT_EQUAL, Any(String(u"x"))), false },
        { term(u"Missing", SearchOperator::VALUE_FALSE), false },
    };
    for (std::size_t n = 0; n < std::size(aCases); ++n) {
        const Case& rCase = aCases[n];
        EXPECT_EQ(matches({ SearchCriterium { { rCase.aTerm } } }), rCase.bMatches) << "case " << n;
    }
}

TEST_F(SearchCriteriaMatcherTest, AllTermsOfAnyCriteriumMustHold)
{
    // For the fixture's content aDocument and aReport hold, while aFolder and aBig fail: IsFolder
    // is false and the size of 1500 is below 10000.
    SearchTerm aFolder = term(u"IsFolder", SearchOperator::VALUE_TRUE);
    SearchTerm aDocument = term(u"IsDocument", SearchOperator::VALUE_TRUE);
    SearchTerm aReport = term(u"Title", SearchOperator::CONTAINS, Any(String(u"Report")));
    SearchTerm aBig = term(u"Size", SearchOperator::GREATER, Any(Int32(10000)));

    // Terms within one criterium are joined by and: one failing term is enough to reject it, as
    // aBig does in the next check.
    EXPECT_TRUE(matches({ SearchCriterium { { aDocument, aReport } } }));
    EXPECT_FALSE(matches({ SearchCriterium { { aDocument, aBig } } }));
    // Criteria are joined by or: the first fails on aFolder, the second holds through aReport, and
    // that suffices.
    EXPECT_TRUE(matches({ SearchCriterium { { aFolder } }, SearchCriterium { { aReport } } }));
    // Here both criteria fail, the first on aFolder although aReport holds, the second on aBig; a
    // term that holds in a failing criterium does not count.
    EXPECT_FALSE(
        matches({ SearchCriterium { { aFolder, aReport } }, SearchCriterium { { aBig } } }));
    // No criteria select nothing; a criterium without terms selects everything.
    EXPECT_FALSE(matches({}));
    EXPECT_TRUE(matches({ SearchCriterium {} }));
}

TEST_F(SearchCriteriaMatcherTest, ReadsAllPropertiesWithOneTask)
{
    // Three terms in two criteria ask for two different properties, Title twice. Reading them term
    // by term would take at least two tasks, as both terms of the first criterium hold and have to
    // be looked at; the names must be gathered before the read.
    matches({ SearchCriterium { { term(u"IsDocument", SearchOperator::VALUE_TRUE),
                  term(u"Title", SearchOperator::CONTAINS, Any(String(u"R"))) } },
        SearchCriterium { { term(u"Title", SearchOperator::EQUAL, Any(String(u"x"))) } } });
    EXPECT_EQ(m_xContent->m_nTasks, 1);
}

} // namespace
