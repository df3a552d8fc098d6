// Creating a target through its folder's content creator.
#include "NewContent.hpp"

#include "Entries.hpp"
#include "Failure.hpp"
#include <filehelper/file_helper.hpp>

namespace vdesk {

using namespace com::kel::vona;
using hierarchy::file_helper;

// Adds a file or folder by asking the parent for it, since the target itself has no content to
// work on yet. The new content is nameless until "filename" is set, so that must succeed before
// "insert" runs. The Failures thrown here on the way carry EXIT_NOT_DONE, and a returned status is
// the insert's own.
ucb::ContentTaskStatus createThroughFolder(
    Session& rSession, const Target& rTarget, Int32 nKind, const Any& rData)
{
    if (rTarget.bFolder && nKind != NEW_FOLDER)
        throw Failure(EXIT_NOT_DONE, rTarget.aShown + ": no such folder");
    Target aParent = rSession.pathTarget(file_helper::dirname(rTarget.aPath));
    Reference<ucb::XContentCreator> xCreator(rSession.require(aParent), Query);
    if (!xCreator.is())
        throw Failure(EXIT_NOT_DONE, aParent.aShown + ": not a folder");
    ucb::ContentInfo aInfo;
    // The whole Attributes value must equal the kind, and the last match wins. With no match the
    // default aInfo goes on to createNewContent.
    for (const auto& rCreatable : xCreator->queryCreatableContentsInfo()) {
        if (rCreatable.Attributes == nKind)
            aInfo = rCreatable;
    }
    Reference<ucb::XContent> xNew = xCreator->createNewContent(aInfo);
    if (!xNew.is())
        throw Failure(EXIT_NOT_DONE, aParent.aShown + ": cannot create anything here");
    beans::PropertyValue aName { u"filename", -1, Any(nameOf(rTarget.aURL)),
        beans::PropertyState::DIRECT_VALUE };
    auto aResult = rSession.setProperties(xNew, { aName }, rTarget.aShown);
    if (aResult.empty() || aResult[0].ValueState != ucb::PropertyValueState::PROCESSED)
        throw Failure(EXIT_NOT_DONE, rTarget.aShown + ": not a valid name");
    return rSession.execute(xNew, "insert", rData, "create", rTarget.aShown);
}

} // namespace vdesk
