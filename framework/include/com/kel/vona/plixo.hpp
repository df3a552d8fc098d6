#pragma once

/// @file
/// Module com.kel.vona.plixo: the arguments of search and transfer.

#include <com/kel/vona/lang.hpp>
#include <vona/Any.hpp>
#include <vona/Sequence.hpp>

namespace com::kel::vona::plixo {

enum class SearchRecursion : Int32 { NONE = 0, ONE_LEVEL = 1, DEEP = 2 };
VONA_ENUM(SearchRecursion, com.kel.vona.plixo.SearchRecursion)

/// How a term compares a property with its operand. VALUE_TRUE and VALUE_FALSE test a boolean
/// property and ignore the operand.
enum class SearchOperator : Int32 {
    EQUAL = 0,
    NOT_EQUAL = 1,
    CONTAINS = 2,
    LESS = 3,
    GREATER = 4,
    VALUE_TRUE = 5,
    VALUE_FALSE = 6
};
VONA_ENUM(SearchOperator, com.kel.vona.plixo.SearchOperator)

/// One condition on one property of a content.
struct SearchTerm {
    VONA_STRUCT(com.kel.vona.plixo.SearchTerm)
    String PropertyName;
    SearchOperator Operator = SearchOperator::EQUAL;
    Any Operand;
    bool CaseSensitive = true;

    bool operator==(const SearchTerm&) const = default;
};

/// A content meets a criterium when all of its terms hold; it matches a search when it meets
/// any of the search's criteria.
struct SearchCriterium {
    VONA_STRUCT(com.kel.vona.plixo.SearchCriterium)
    Sequence<SearchTerm> Terms;

    bool operator==(const SearchCriterium&) const = default;
};

/// The argument of a folder's "search" command: criteria and how deep to look.
struct SearchInfo {
    VONA_STRUCT(com.kel.vona.plixo.SearchInfo)
    Sequence<SearchCriterium> Criteria;
    SearchRecursion Recursion = SearchRecursion::NONE;
    bool IncludeBase = false;
    bool RespectFolderViewRestrictions = false;
    bool RespectDocViewRestrictions = false;
    bool FollowIndirections = false;

    bool operator==(const SearchInfo&) const = default;
};

/// The argument of a folder's "transfer" command: what to move or copy into it, and under which
/// name.
struct TransferInfo {
    VONA_STRUCT(com.kel.vona.plixo.TransferInfo)
    bool MoveData = false;
    String SourceURL;
    String NewTitle;
    Int32 NameClash = 0;

    bool operator==(const TransferInfo&) const = default;
};

} // namespace com::kel::vona::plixo
