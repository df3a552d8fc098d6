#pragma once

#include <com/kel/vona/plixo.hpp>
#include <com/kel/vona/ucb.hpp>
#include <vona/WeakObject.hpp>

#include <vector>

namespace com::kel::vona::ucb {

// Decides whether a content meets the criteria: it matches when every term of at least one
// criterium holds (no criteria: nothing matches; a criterium without terms: everything). The
// properties the terms name are read with one property task on the content; a term on a
// property that the content could not deliver does not hold.
//
// EQUAL and NOT_EQUAL compare strings, numbers (any integer width, and doubles), booleans and
// dates; LESS and GREATER order strings (by code unit), numbers and dates; CONTAINS finds a
// string in a string; VALUE_TRUE and VALUE_FALSE test a boolean. Terms that are not
// case-sensitive fold ASCII and Latin-1 letters. Values of different kinds never compare.
class SearchCriteriaMatcher : public WeakObject, public XSearchCriteriaMatcher {
public:
    explicit SearchCriteriaMatcher(const Sequence<plixo::SearchCriterium>& rCriteria);

    Any queryInterface(const Type& rType) override;
    VONA_FORWARD_REFCOUNT(WeakObject)

    // The reading task runs without the client's environment, so that the client is not told
    // of tasks it did not start.
    bool matches(const Reference<XPropertyTaskProcessor>& xContent,
        const Reference<XContentTaskEnvironment>& xEnvironment) override;

private:
    // A term made ready once for every content it is matched against: where
    // its property stands in the request, and its text operand folded already
    // when case does not count.
    struct PreparedTerm {
        plixo::SearchTerm aTerm;
        std::size_t nValue = 0;
        String aOperandText;
    };

    static bool holds(const PreparedTerm& rTerm, const Any& rValue);
    // The place of a property in the request; rGuess is where it is expected.
    std::size_t placeOf(const String& rName, std::size_t nGuess) const;

    // The properties the terms name, each once and in order of name.
    Sequence<beans::PropertyValue> m_aRequest;
    std::vector<std::vector<PreparedTerm>> m_aPrepared; // one list a criterium
};

} // namespace com::kel::vona::ucb
