// Delete to the trash and for good, undelete, and the renaming hook.
#include "provider/content/TrashFixture.hpp"

#include "kinds/DesktopFolderContent.hpp"

#include <cerrno>

namespace com::kel::vona::test {
namespace {

using ucb::ContentTaskStatus;
using ucb::IOErrorCode;

// Deletes, restores and renames contents and checks the outcome on the disk and, where it matters,
// in the actions heard by listeners, the trash can's record and the codes put to the scripted
// environment. nDelete with a true argument moves the item to trashPathOf its path and then tells
// the trash can; other arguments remove it for good. nUndelete moves it back and turns the same
// content object to the restored path. The last test calls handleRenamed directly and renames
// nothing on disk. The empty subclass takes the fixture's default base and gives these tests a
// suite of their own.
class SameDeviceTrashTest : public TrashTest { };

TEST_F(SameDeviceTrashTest, DeleteToTheTrashKeepsTheFullPathAndTellsEveryone)
{
    std::string aItem = m_aTree.writeFile("Desktop/a", "data");
    DesktopContent::ContentEntry aFolder = create(m_aTree.path("Desktop"));
    ASSERT_TRUE(aFolder.is());
    // The folder reads its members before the child is fetched, and the assertion on getParent
    // makes sure the two are linked; the folder's REMOVED action below depends on that link.
    aFolder.pContent->updateMembers();
    DesktopContent::ContentEntry aChild = create(aItem);
    ASSERT_EQ(aChild.pContent->getParent().pContent, aFolder.pContent);
    Reference<ContentEvents> xChildEvents = new ContentEvents;
    Reference<ContentEvents> xFolderEvents = new ContentEvents;
    aChild.pContent->addContentEventListener(xChildEvents.get());
    aFolder.pContent->addContentEventListener(xFolderEvents.get());

    EXPECT_EQ(run(aChild.pContent, nDelete, Any(true))->getStatus(), ContentTaskStatus::DONE);

    EXPECT_FALSE(exists(aItem));
    EXPECT_EQ(contents(trashPathOf(aItem)), "data");
    EXPECT_EQ(lstatOf(m_aTrashDir).st_mode & 0777, 0700u) << "the trash is private";
    EXPECT_EQ(xChildEvents->actions(), std::vector<Int32> { ucb::ContentAction::DELETED });
    ASSERT_EQ(xFolderEvents->actions(), std::vector<Int32> { ucb::ContentAction::REMOVED });
    EXPECT_EQ(xFolderEvents->events()[0].pContent, identityOf(aChild.xContent));
    ASSERT_EQ(m_xBroker->m_xTrashCan->m_aTrashed.size(), 1u);
    EXPECT_EQ(m_xBroker->m_xTrashCan->m_aTrashed[0].second, u"file://" + u16(trashPathOf(aItem)));
    EXPECT_TRUE(m_xBroker->m_xTrashCan->m_aTrashed[0].first == aChild.xContent);
    EXPECT_EQ(m_xBroker->m_aQueried, std::vector<String> { u"vnd.kel.tamberlink.trashcan:///" });
    EXPECT_EQ(aChild.pContent->getPath(), u16(aItem))
        << "the content stands for the item that is gone";
    EXPECT_EQ(aChild.pContent->getParent().pContent, nullptr);
}

TEST_F(SameDeviceTrashTest, WhatTheArgumentAndThePlaceDecide)
{
    // bGone speaks of the item's own path, bInTrashAfter of the path trashPathOf derives from it.
    // The row "number" shows that Int32(1) does not count as true: the item is gone and no trash
    // copy exists, just as with no argument at all.
    struct Case {
        const char* pName;
        bool bInTrash;
        Any aArgument;
        bool bInTrashAfter;
        bool bGone;
    } const aCases[] = {
        { "none", false, Any(), false, true },
        { "false", false, Any(false), false, true },
        { "number", false, Any(Int32(1)), false, true },
        { "true", false, Any(true), true, true },
        { "intrash-true", true, Any(true), false, false }, // not moved again, not deleted
        { "intrash-false", true, Any(false), false, true },
    };
    for (const Case& rCase : aCases) {
        std::string aItem = rCase.bInTrash ? m_aTrashDir + "/" + rCase.pName
                                           : m_aTree.writeFile(rCase.pName, "x");
        if (rCase.bInTrash) {
            std::ofstream(aItem) << "x";
        }
        Reference<PlainContent> xContent = plain(aItem);
        Reference<ContentEvents> xEvents = new ContentEvents;
        xContent->addContentEventListener(xEvents.get());
        EXPECT_EQ(
            run(xContent.get(), nDelete, rCase.aArgument)->getStatus(), ContentTaskStatus::DONE)
            << rCase.pName;
        EXPECT_EQ(!exists(aItem), rCase.bGone) << rCase.pName;
        // For the rows that begin in the trash this looks for a second, nested place, which must
        // not appear even when the argument is true.
        EXPECT_EQ(exists(trashPathOf(aItem)), rCase.bInTrashAfter) << rCase.pName;
        EXPECT_EQ(xEvents->actions().size(), rCase.bGone ? 1u : 0u) << rCase.pName;
    }
}

TEST_F(SameDeviceTrashTest, ANameThatMerelyStartsLikeTheTrashIsNotInIt)
{
    // With a trash at /t/trash this makes /t/trash2/x: a bare string prefix test would take it for
    // an item in the trash and leave it there, as the row intrash-true above is left.
    std::string aSibling = m_aTrashDir + "2";
    ASSERT_EQ(::mkdir(aSibling.c_str(), 0700), 0);
    std::string aItem = aSibling + "/x";
    std::ofstream(aItem) << "x";
    Reference<PlainContent> xContent = plain(aItem);
    run(xContent.get(), nDelete, Any(true));
    EXPECT_TRUE(exists(trashPathOf(aItem)));
    Reference<PlainContent> xOutside = plain(aSibling);
    EXPECT_EQ(run(xOutside.get(), nUndelete)->getStatus(), ucb::ContentTaskStatus::ABORTED)
        << "restoring nothing is not done";
    EXPECT_TRUE(exists(aSibling)) << "undelete leaves what is not in the trash alone";
}

TEST_F(SameDeviceTrashTest, AnItemHoldingTheTrashIsRefused)
{
    // The trash lies inside the base folder, so moving the base there would put a folder into
    // itself. The request carries INVALID_PARAMETER and the task aborts with the trash still in
    // place.
    Reference<PlainContent> xHolder = plain(m_aBase);
    Reference<ScriptedEnvironment> xEnvironment = new ScriptedEnvironment;
    Reference<ucb::XCommandTask> xTask = run(xHolder.get(), nDelete, Any(true), xEnvironment.get());
    EXPECT_EQ(xTask->getStatus(), ContentTaskStatus::ABORTED);
    EXPECT_EQ(xEnvironment->codes(), std::vector<IOErrorCode> { IOErrorCode::INVALID_PARAMETER });
    EXPECT_TRUE(exists(m_aTrashDir));
}

TEST_F(SameDeviceTrashTest, ATakenPlaceGetsANumberedSiblingAndNothingIsReplaced)
{
    // A second item of the same path while the first is still in the trash.
    std::string aItem = m_aTree.writeFile("twice", "first");
    run(plain(aItem).get(), nDelete, Any(true));
    std::ofstream(aItem) << "second";
    Reference<PlainContent> xSecond = plain(aItem);
    EXPECT_EQ(run(xSecond.get(), nDelete, Any(true))->getStatus(), ContentTaskStatus::DONE);
    EXPECT_EQ(contents(trashPathOf(aItem)), "first");
    // The trash name twice is already taken, so the second item lands at twice.2 and the first
    // keeps both its name and its content.
    EXPECT_EQ(contents(trashPathOf(aItem) + ".2"), "second");
    EXPECT_FALSE(exists(aItem));

    // The second comes back to its own place, by the index.
    Reference<PlainContent> xTrashed = plain(trashPathOf(aItem) + ".2");
    // The file is called twice.2 in the trash, yet it returns to twice: the restored path is not
    // read off the trash name.
    EXPECT_EQ(run(xTrashed.get(), nUndelete)->getStatus(), ContentTaskStatus::DONE);
    EXPECT_EQ(contents(aItem), "second");
    EXPECT_EQ(xTrashed->getPath(), u16(aItem));

    // Undeleting the first onto the reused path replaces nothing.
    Reference<PlainContent> xFirst = plain(trashPathOf(aItem));
    Reference<ScriptedEnvironment> xUndelete = new ScriptedEnvironment;
    EXPECT_EQ(
        run(xFirst.get(), nUndelete, {}, xUndelete.get())->getStatus(), ContentTaskStatus::ABORTED);
    EXPECT_EQ(xUndelete->codes(), std::vector<IOErrorCode> { IOErrorCode::ALREADY_EXISTING });
    EXPECT_EQ(contents(aItem), "second");
    EXPECT_EQ(contents(trashPathOf(aItem)), "first");
    // A content changes its path only when its undelete succeeds; after the refusal it still
    // stands for the item in the trash.
    EXPECT_EQ(xFirst->getPath(), u16(trashPathOf(aItem)));
}

TEST_F(SameDeviceTrashTest, AnAncestorOfATrashedItemCanBeTrashedToo)
{
    std::string aInner = m_aTree.writeFile("proj/a", "a");
    m_aTree.writeFile("proj/b", "b");
    std::string aProject = m_aTree.path("proj");
    // Trashing the inner file first creates a folder proj in the trash to hold it at its full
    // path. That folder occupies the project's own place, so the project goes to proj.2 and is not
    // merged: a stays in proj, b comes to proj.2.
    EXPECT_EQ(run(plain(aInner).get(), nDelete, Any(true))->getStatus(), ContentTaskStatus::DONE);
    EXPECT_EQ(run(plain(aProject).get(), nDelete, Any(true))->getStatus(), ContentTaskStatus::DONE);
    EXPECT_EQ(contents(trashPathOf(aInner)), "a");
    EXPECT_EQ(contents(trashPathOf(aProject) + ".2/b"), "b");
    EXPECT_FALSE(exists(aProject));
}

TEST_F(SameDeviceTrashTest, RetryRepeatsTheFailingStep)
{
    std::string aItem = m_aTree.path("late");
    Reference<ScriptedEnvironment> xEnvironment = new ScriptedEnvironment;
    xEnvironment->m_aAnswers = { 2 };
    // The item appears while the user decides: the retried move succeeds.
    m_aTree.writeFile("late", "x");
    // The content is made while the file exists and the file is then unlinked, so the first
    // attempt to move it fails with NOT_EXISTING.
    Reference<PlainContent> xContent = plain(aItem);
    ::unlink(aItem.c_str());
    // Runs before the answer is given, so the file is back when the step is tried again; a single
    // code in the list shows the second try asked nothing.
    xEnvironment->m_aBeforeAnswer = [&] { std::ofstream(aItem) << "x"; };
    EXPECT_EQ(run(xContent.get(), nDelete, Any(true), xEnvironment.get())->getStatus(),
        ContentTaskStatus::DONE);
    EXPECT_EQ(xEnvironment->codes(), std::vector<IOErrorCode> { IOErrorCode::NOT_EXISTING });
    EXPECT_TRUE(exists(trashPathOf(aItem)));
}

TEST_F(SameDeviceTrashTest, AFailedDeletionForGoodAbortsAndReportsWhatIsGone)
{
    std::string aItem = m_aTree.writeFile("vanishing", "x");
    Reference<PlainContent> xContent = plain(aItem);
    Reference<ContentEvents> xEvents = new ContentEvents;
    xContent->addContentEventListener(xEvents.get());
    ::unlink(aItem.c_str());
    // No environment is passed, so there is nobody to ask and the task aborts. The listeners still
    // hear DELETED, because the file is in fact gone from the disk.
    EXPECT_EQ(run(xContent.get(), nDelete)->getStatus(), ContentTaskStatus::ABORTED)
        << "without a handler the failure gives up at once";
    EXPECT_EQ(xEvents->actions(), std::vector<Int32> { ucb::ContentAction::DELETED });
}

// The item is in the trash when the trash can is told of it: a refusal fails the item's task with
// the trash can's words, and the trash of the next item is not kept from its turn.
TEST_F(SameDeviceTrashTest, ATrashCanThatRefusesAnItemFailsItsTaskOnly)
{
    const std::string aRefused = m_aTree.writeFile("refused", "data");
    const std::string aNext = m_aTree.writeFile("next", "more");
    // The hook clears itself before it throws, so that the refusal hits the first item and the
    // later delete of the next one goes through.
    m_xBroker->m_xTrashCan->m_aOnTrashed = [&] {
        m_xBroker->m_xTrashCan->m_aOnTrashed = nullptr;
        throw lang::IllegalArgumentException(u"'refused' does not lie inside the trash");
    };
    Reference<ScriptedEnvironment> xEnvironment = new ScriptedEnvironment;
    EXPECT_EQ(run(plain(aRefused).get(), nDelete, Any(true), xEnvironment.get())->getStatus(),
        ContentTaskStatus::ABORTED);
    // The abort does not undo the move: the file stays in the trash and does not return to its
    // place.
    EXPECT_EQ(contents(trashPathOf(aRefused)), "data");
    EXPECT_FALSE(exists(aRefused));
    {
        Guard aGuard(xEnvironment->m_aMutex);
        ASSERT_EQ(xEnvironment->m_aRequests.size(), 1u);
        EXPECT_EQ(xEnvironment->m_aRequests[0].get<ucb::InteractiveIOException>().Message,
            u"'refused' does not lie inside the trash");
    }
    EXPECT_EQ(run(plain(aNext).get(), nDelete, Any(true))->getStatus(), ContentTaskStatus::DONE);
    EXPECT_EQ(contents(trashPathOf(aNext)), "more");
}

TEST_F(SameDeviceTrashTest, WithoutATrashCanTheDeletionStillCompletes)
{
    // Offering nothing under the broker's name leaves the delete without a trash can to tell; the
    // move itself must not depend on it.
    m_xServices->offer(aBrokerName, {});
    std::string aItem = m_aTree.writeFile("f", "x");
    Reference<PlainContent> xContent = plain(aItem);
    EXPECT_EQ(run(xContent.get(), nDelete, Any(true))->getStatus(), ContentTaskStatus::DONE);
    EXPECT_TRUE(exists(trashPathOf(aItem)));
}

TEST_F(SameDeviceTrashTest, UndeleteBringsTheItemBackAndMovesTheContent)
{
    std::string aItem = m_aTree.writeFile("Desktop/a", "data");
    run(plain(aItem).get(), nDelete, Any(true));
    std::string aTrashed = trashPathOf(aItem);

    // The item keeps its full path in the trash, so its parent there is the trash's own Desktop
    // folder and not the top of the trash. Both folders read their members, so that each can be
    // told of the change on its side.
    DesktopContent::ContentEntry aTrashFolder
        = create(std::filesystem::path(aTrashed).parent_path().string());
    DesktopContent::ContentEntry aDesktop = create(m_aTree.path("Desktop"));
    aTrashFolder.pContent->updateMembers();
    aDesktop.pContent->updateMembers();
    DesktopContent::ContentEntry aItemInTrash = create(aTrashed);
    ASSERT_EQ(aItemInTrash.pContent->getParent().pContent, aTrashFolder.pContent);
    // Taken before the undelete: afterwards getIdentifier gives the new address, and the event
    // must carry this same old object.
    Reference<ucb::XContentIdentifier> xTrashId = aItemInTrash.pContent->getIdentifier();
    Reference<ContentEvents> xItemEvents = new ContentEvents, xTrashEvents = new ContentEvents,
                             xDesktopEvents = new ContentEvents;
    aItemInTrash.pContent->addContentEventListener(xItemEvents.get());
    aTrashFolder.pContent->addContentEventListener(xTrashEvents.get());
    aDesktop.pContent->addContentEventListener(xDesktopEvents.get());

    EXPECT_EQ(run(aItemInTrash.pContent, nUndelete)->getStatus(), ContentTaskStatus::DONE);

    EXPECT_EQ(contents(aItem), "data");
    EXPECT_FALSE(exists(aTrashed));
    EXPECT_EQ(aItemInTrash.pContent->getPath(), u16(aItem));
    EXPECT_EQ(
        aItemInTrash.pContent->getIdentifier()->getContentIdentifier(), u"file://" + u16(aItem));
    ASSERT_EQ(xItemEvents->actions(), std::vector<Int32> { ucb::ContentAction::EXCHANGED });
    EXPECT_TRUE(xItemEvents->events()[0].Id == xTrashId);
    EXPECT_EQ(xTrashEvents->actions(), std::vector<Int32> { ucb::ContentAction::REMOVED });
    EXPECT_EQ(xDesktopEvents->actions(), std::vector<Int32> { ucb::ContentAction::INSERTED });
    EXPECT_EQ(aItemInTrash.pContent->getParent().pContent, aDesktop.pContent);
    EXPECT_TRUE(m_xBroker->m_xTrashCan->m_aTrashed.size() == 1u) << "undeletions are not reported";
}

// Counts what its children tell it.
class CountingParent : public PlainContent {
public:
    using PlainContent::PlainContent;
    // Neither override calls the base or touches the child, so the counters record the calls and
    // nothing is linked by them.
    void childDeleted(DesktopContent*) override { ++m_nDeleted; }
    void childInserted(DesktopContent*) override { ++m_nInserted; }
    int m_nDeleted = 0;
    int m_nInserted = 0;
};

TEST_F(SameDeviceTrashTest, RenamingReKeysTheRegistryAndTellsParentsOnlyOnAMove)
{
    std::string aDir = m_aTree.makeDir("p");
    Reference<CountingParent> xParent
        = new CountingParent(u16(aDir), m_xConnector.get(), lstatOf(aDir));
    Reference<CountingParent> xOther
        = new CountingParent(u16(aDir + "2"), m_xConnector.get(), lstatOf(aDir));
    Reference<PlainContent> xChild = plain(m_aTree.writeFile("p/old", ""));
    xChild->setParent(xParent.get());
    Reference<ContentEvents> xEvents = new ContentEvents;
    xChild->addContentEventListener(xEvents.get());
    Reference<ucb::XContentIdentifier> xOldId = xChild->getIdentifier();

    // The parent stays the same here, so the registry key and the identifier change and EXCHANGED
    // is sent, but both counters remain at zero.
    xChild->handleRenamed(u16(aDir + "/new"), xParent.get());
    EXPECT_FALSE(DesktopContent::findDesktopContent(u16(aDir + "/old")).is());
    EXPECT_EQ(DesktopContent::findDesktopContent(u16(aDir + "/new")).pContent, xChild.get());
    ASSERT_EQ(xEvents->actions(), std::vector<Int32> { ucb::ContentAction::EXCHANGED });
    EXPECT_TRUE(xEvents->events()[0].Id == xOldId);
    EXPECT_EQ(xChild->getIdentifier()->getContentIdentifier(), u"file://" + u16(aDir + "/new"));
    EXPECT_EQ(xParent->m_nDeleted + xParent->m_nInserted, 0);

    // Now the parent differs: the old one gets childDeleted and the new one childInserted, once
    // each. The child's parent link ends empty, since xOther only counts the insertion.
    xChild->handleRenamed(u16(aDir + "2/new"), xOther.get());
    EXPECT_EQ(xParent->m_nDeleted, 1);
    EXPECT_EQ(xOther->m_nInserted, 1);
    EXPECT_EQ(xChild->getParent().pContent, nullptr) << "the new folder sets the links itself";
}

} // namespace
} // namespace com::kel::vona::test
