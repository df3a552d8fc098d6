// The client under a file system that refuses: each operation runs with one
// injected fault and must fail visibly (or, where nobody can be told, keep the
// old version), while every byte of the user's files survives whole.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <vector>

#include "support/SavedEnvironment.hpp"
#include "support/TempTree.hpp"
#include "support/VdeskRunner.hpp"

using namespace com::kel::vona::test;
namespace fs = std::filesystem;

namespace {

// A missing or unreadable file yields an empty string, the same as an empty file. The checks below
// rely on this: the files they compare are not empty, so an absent copy never equals the expected
// bytes.
std::string readAll(const fs::path& rPath)
{
    std::ifstream aIn(rPath, std::ios::binary);
    std::ostringstream aText;
    aText << aIn.rdbuf();
    return aText.str();
}

// Bytes that no prefix of another file repeats, so a half copy is always seen.
std::string patterned(std::size_t nSize, unsigned nSeed)
{
    std::string aBytes(nSize, '\0');
    for (std::size_t i = 0; i < nSize; ++i) {
        // The arithmetic is unsigned and wraps by design. The same seed gives the same bytes
        // again, so a test can regenerate its expectation instead of keeping it.
        nSeed = nSeed * 1103515245u + 12345u;
        // Takes bits 16 to 23, because the low bits of such a generator repeat after a few steps.
        // For seed 1 the first state is 1103527590; shifted by 16 that is 16838, whose low byte is
        // 0xC6. The byte sequence repeats after 16 MiB, so files have to stay shorter than that to
        // be free of repeats.
        aBytes[i] = char(nSeed >> 16);
    }
    return aBytes;
}

// Each value selects a branch of the switch in the test, which prepares the tree, runs one client
// command under the faults and checks what is left. Put and PutNew share a branch and differ in
// whether the target exists beforehand.
enum class Operation {
    Trash,
    TrashFolder,
    Restore,
    Purge,
    DesktopTrash, // the same in the desktop's trash layout
    DesktopRestore,
    Put,
    PutNew,
    Move,
    Copy,
    Relink,
    Bookmark,
    List
};
// Which paths the fault applies to: the item operated on, or where it goes.
enum class Where { Source, Destination };

// One environment setting for the fault library. pValue is an errno name such as EACCES or, for
// the write fault, a number of bytes. eWhere becomes a path when the client is started, since the
// paths differ for each test's tree.
struct Fault {
    const char* pVariable;
    const char* pValue;
    Where eWhere;
};

// One row of the table. Its faults are in force together: a rename refused with EXDEV drives the
// client into copying, and a second fault then strikes that copy. Two faults on the same variable
// cannot be combined, because the later setenv would replace the earlier one.
struct FaultCase {
    // Also the test's name suffix, so it must be unique and made of letters, digits and
    // underscores.
    const char* pName;
    Operation eOperation;
    std::vector<Fault> aFaults;
    // Null skips the check of the message; exit status and visible failure are still demanded.
    const char* pCause = nullptr; // what the client's message must name, where it can know
};

// Lets GoogleTest print the case by name in its reports instead of dumping the bytes of the
// struct.
std::ostream& operator<<(std::ostream& rStream, const FaultCase& rCase)
{
    return rStream << rCase.pName;
}

// Runs the client on a fresh tree for each case and judges the files afterwards. The faults are
// set just for the one command under test; the preparing commands and the later listings run
// without them, so what they report is the true state on disk.
class FaultsTest : public ::testing::TestWithParam<FaultCase> {
protected:
    void SetUp() override
    {
        m_aDocs = m_aTree.makeDir("home/docs");
        m_aDest = m_aTree.makeDir("home/dest");
        // The path alone is composed here. The trash folder does not exist yet, so creating it is
        // part of what the first trashing has to do, and of what a fault can hit.
        m_aTrash = m_aTree.path("trashparent") + "/fsys-trash";
        m_aTree.makeDir("trashparent");
        m_aTree.writeFile("home/.config/vona/settings",
            "[Directories]\nTrash-Dir = " + m_aTree.path("trashparent") + "\n");
        // The sizes are matched to the write limits in the table: 100000 falls inside these 300000
        // bytes, and 60000 falls inside the 70000 of sub/one. A smaller file would be written
        // whole before the fault could strike.
        m_aTree.writeFile("home/docs/big", patterned(300000, 1));
        m_aTree.writeFile("home/docs/small.txt", "small\n");
        m_aTree.writeFile("home/docs/sub/one", patterned(70000, 2));
        m_aTree.writeFile("home/docs/sub/two", patterned(5000, 3));
        m_aTree.writeFile(
            "home/docs/mark.url", "[InternetShortcut]\r\nURL=http://old.example/\r\n");
        // The link holds the relative text "small.txt", which the Relink case later compares
        // literally.
        fs::create_symlink("small.txt", m_aDocs + "/link");
        m_aLog = m_aTree.path("faults.log");
    }

    // The client with the faults in force, each for the paths below the
    // source or the destination of the operation only.
    VdeskResult runWithFaults(const std::vector<std::string>& rArguments,
        const std::string& rSource, const std::string& rDestination, const std::string& rInput = "")
    {
        const FaultCase& rCase = GetParam();
        // The dynamic loader reads LD_PRELOAD when a program starts, so setting it here leaves the
        // running test process alone and affects the client started next.
        setenv("LD_PRELOAD", VONA_FAULT_LIBRARY, 1);
        setenv("VONA_FAULT_LOG", m_aLog.c_str(), 1);
        for (const Fault& rFault : rCase.aFaults) {
            setenv(rFault.pVariable, rFault.pValue, 1);
            // Turns a table row into a pair of variables: { RENAME, "EACCES", SOURCE } becomes
            // VONA_FAULT_RENAME=EACCES and VONA_FAULT_RENAME_PREFIX=<source path>. Without the
            // prefix the client's own files elsewhere could be hit instead of the item under test.
            setenv((std::string(rFault.pVariable) + "_PREFIX").c_str(),
                (rFault.eWhere == Where::Source ? rSource : rDestination).c_str(), 1);
        }
        VdeskResult aResult = runVdesk(rArguments, rInput);
        // Everything is removed again before the checks, because several of them start the client
        // once more and must see it work undisturbed.
        unsetenv("LD_PRELOAD");
        unsetenv("VONA_FAULT_LOG");
        for (const Fault& rFault : rCase.aFaults) {
            unsetenv(rFault.pVariable);
            unsetenv((std::string(rFault.pVariable) + "_PREFIX").c_str());
        }
        return aResult;
    }

    // Takes a snapshot as a map from path relative to rBelow to content, so that trees at
    // different places compare equal when they hold the same files. is_regular_file follows links,
    // hence the separate test that leaves links out. The folder must exist, or the iterator
    // throws.
    std::map<std::string, std::string> userFiles(const std::string& rBelow) const
    {
        std::map<std::string, std::string> aFiles;
        for (const auto& rEntry : fs::recursive_directory_iterator(rBelow))
            if (rEntry.is_regular_file() && !rEntry.is_symlink())
                aFiles[fs::relative(rEntry.path(), rBelow).string()] = readAll(rEntry.path());
        return aFiles;
    }

    // Every file of rBefore (relative to rFrom) is whole at its place or at rTo.
    void expectWholeAtOneOf(const std::map<std::string, std::string>& rBefore,
        const std::string& rFrom, const std::string& rTo)
    {
        // Each file is judged alone, so a folder that is partly moved passes as long as no file is
        // lost. Having the file at both places is fine too.
        for (const auto& [rName, rBytes] : rBefore) {
            bool bAtSource = readAll(rFrom + "/" + rName) == rBytes;
            bool bAtTarget = readAll(rTo + "/" + rName) == rBytes;
            EXPECT_TRUE(bAtSource || bAtTarget) << rName << " is lost or cut short";
        }
    }

    // Nothing half written anywhere: no temporary left over, and every file in
    // the user's folders and the trash is one of the versions it may be.
    void expectNothingHalf(const std::vector<std::string>& rVersions)
    {
        // Each of these folders must exist, as the iterator throws on a missing one.
        for (const std::string& rArea : { m_aTree.path("home/docs"), m_aDest,
                 m_aTree.path("trashparent"), m_aTree.path("home/.local/share") }) {
            for (const auto& rEntry : fs::recursive_directory_iterator(rArea)) {
                std::string aName = rEntry.path().filename().string();
                // Checked before the skip below, so that a leftover temporary is found even if it
                // is a folder or a link, or lies among the trash's records.
                EXPECT_EQ(aName.find(".vona-tmp-"), std::string::npos) << rEntry.path();
                // The trash's own records are not the user's files.
                if (!rEntry.is_regular_file() || rEntry.is_symlink() || aName == ".vona-trash-index"
                    || rEntry.path().parent_path().filename() == "info")
                    continue;
                std::string aBytes = readAll(rEntry.path());
                bool bKnown = false;
                // A cut file matches no version, and neither does an empty one, because the
                // versions passed in are all complete and not empty.
                for (const auto& rVersion : rVersions)
                    bKnown = bKnown || aBytes == rVersion;
                EXPECT_TRUE(bKnown)
                    << rEntry.path() << " holds " << aBytes.size() << " unknown bytes";
            }
        }
    }

    // A transfer that failed leaves no part of the item at the destination:
    // either nothing or the complete copy.
    void expectAbsentOrComplete(const std::string& rTarget, const std::string& rOriginalBelow)
    {
        // symlink_status looks at the entry itself, so a dangling link at the target counts as
        // present rather than absent.
        if (!fs::exists(fs::symlink_status(rTarget)))
            return;
        std::map<std::string, std::string> aExpected;
        // Picks the item's files out of the snapshot and rebases them: with rOriginalBelow "sub",
        // the key "sub/one" becomes "one". The added slash keeps a neighbour whose name merely
        // starts with "sub" out.
        for (const auto& [rName, rBytes] : m_aBefore)
            if (rName.rfind(rOriginalBelow + "/", 0) == 0)
                aExpected[rName.substr(rOriginalBelow.size() + 1)] = rBytes;
        // Compared inside EXPECT_TRUE so that a failure does not print tens of thousands of binary
        // bytes.
        EXPECT_TRUE(userFiles(rTarget) == aExpected) << rTarget << " is a part of the item";
    }

    // Depends on m_aBefore, so the snapshot has to be taken before this is called.
    std::vector<std::string> originalVersions() const
    {
        std::vector<std::string> aVersions;
        for (const auto& [rName, rBytes] : m_aBefore)
            aVersions.push_back(rBytes);
        return aVersions;
    }

    // An item that reached the trash is listed there, restorable.
    static void expectListedIfTrashed(const std::string& rTrashed)
    {
        if (!fs::exists(rTrashed))
            return;
        VdeskResult aList = runVdesk({ "--json", "trash" });
        // The text after the path pins its end: for a trashed ".../sub" an entry for ".../sub/one"
        // does not match, as a slash follows there instead of the closing quote.
        EXPECT_NE(aList.aOut.find(rTrashed + "\",\"original\""), std::string::npos)
            << rTrashed << " sits in the trash unlisted: " << aList.aOut;
    }

    // The desktop's layout: the trash as before, and every record beside its item.
    std::string useDesktopLayout() const
    {
        // Replaces the settings written in SetUp, including their Trash-Dir. It has to run before
        // the first client of the case, or that client would still use the other layout.
        m_aTree.writeFile("home/.config/vona/settings", "Trash-Layout = freedesktop\n");
        return m_aTree.path("home/.local/share/Trash");
    }
    static void expectEveryRecordHasItsItem(const std::string& rTrash)
    {
        // A fault may have struck before the folder for records was created; then there is no
        // record to check.
        if (!fs::exists(rTrash + "/info"))
            return;
        for (const auto& rRecord : fs::directory_iterator(rTrash + "/info")) {
            std::string aName = rRecord.path().filename().string();
            // Cuts the ten characters of ".trashinfo" off the record's name: "sub.trashinfo" must
            // have "files/sub" beside it. An item that is itself a dangling link still counts as
            // present.
            EXPECT_TRUE(fs::exists(fs::symlink_status(
                rTrash + "/files/" + aName.substr(0, aName.size() - strlen(".trashinfo")))))
                << aName << " names nothing";
        }
    }

    void expectFailedVisibly(const VdeskResult& rResult) const
    {
        // Exactly 1 is required, so a crash or another exit status does not pass for an orderly
        // failure.
        EXPECT_EQ(rResult.nExit, 1) << rResult.aOut << rResult.aErr;
        // Any of three signs is enough: a question put to the user, a reported state, or text on
        // the error stream.
        bool bTold = rResult.aOut.find("\"kind\":\"interaction\"") != std::string::npos
            || rResult.aOut.find("\"state\":\"") != std::string::npos || !rResult.aErr.empty();
        EXPECT_TRUE(bTold) << rResult.aOut;
        if (const char* pCause = GetParam().pCause) {
            // The cause has to end a line of the error stream, for example "...: permission
            // denied" followed by the line break. The same words in the middle of a message do not
            // count.
            EXPECT_NE(rResult.aErr.find(std::string(": ") + pCause + "\n"), std::string::npos)
                << rResult.aErr;
        }
    }

    // The number of faults the client met; also added to $VONA_FAULT_TALLY for
    // the reliability report.
    std::size_t faultsInjected() const
    {
        // The log is read with one line per fault. If it was never created, the loop ends at once
        // and the result is 0.
        std::size_t nFaults = 0;
        std::ifstream aLog(m_aLog);
        for (std::string aLine; std::getline(aLog, aLine);)
            ++nFaults;
        // Opened for appending, so the cases add up in one file, as in "TrashRenameRefused 1".
        // Each call adds a line, therefore it is to be called once per case.
        if (const char* pTally = std::getenv("VONA_FAULT_TALLY"))
            std::ofstream(pTally, std::ios::app) << GetParam().pName << " " << nFaults << "\n";
        return nFaults;
    }

    TempTree m_aTree;
    std::string m_aDocs;
    std::string m_aDest;
    std::string m_aTrash;
    std::string m_aLog;
    // The content of m_aDocs before the operation, keyed by relative path. It is filled by the
    // test body, not by SetUp, and the checks above that use it are meaningless until then.
    std::map<std::string, std::string> m_aBefore;
};

// Each branch first brings the tree into the state its operation needs, then runs the faulty
// command, then checks the outcome from the disk. The source and destination given to
// runWithFaults decide what SOURCE and TARGET in the table mean for that operation.
TEST_P(FaultsTest, FailsVisiblyAndLosesNothing)
{
    const FaultCase& rCase = GetParam();
    // Must come before any command, since every later check measures against this snapshot.
    m_aBefore = userFiles(m_aDocs);
    // This layout repeats the item's full path below the trash. m_aDocs starts with a slash, so
    // plain joining gives the right path.
    const std::string aTrashedDocs = m_aTrash + m_aDocs;
    switch (rCase.eOperation) {
    case Operation::Trash:
        expectFailedVisibly(runWithFaults(
            { "--json", "rm", "--trash", m_aDocs + "/big" }, m_aDocs + "/big", m_aTrash));
        expectWholeAtOneOf(m_aBefore, m_aDocs, aTrashedDocs);
        expectNothingHalf(originalVersions());
        expectListedIfTrashed(aTrashedDocs + "/big");
        break;
    case Operation::TrashFolder:
        expectFailedVisibly(runWithFaults(
            { "--json", "rm", "--trash", m_aDocs + "/sub" }, m_aDocs + "/sub", m_aTrash));
        expectWholeAtOneOf(m_aBefore, m_aDocs, aTrashedDocs);
        expectNothingHalf(originalVersions());
        break;
    case Operation::Restore: {
        // The item is trashed without faults first. If that fails there is nothing to restore and
        // the rest would prove nothing, hence the assertion.
        VdeskResult aTrashed = runVdesk({ "--json", "rm", "--trash", m_aDocs + "/sub" });
        ASSERT_EQ(aTrashed.nExit, 0) << aTrashed.aOut << aTrashed.aErr;
        // The roles are swapped against trashing: the source is now the item in the trash, the
        // destination the user's folder.
        expectFailedVisibly(runWithFaults(
            { "--json", "restore", m_aDocs + "/sub" }, aTrashedDocs + "/sub", m_aDocs));
        expectWholeAtOneOf(m_aBefore, m_aDocs, aTrashedDocs);
        expectNothingHalf(originalVersions());
        break;
    }
    case Operation::Purge: {
        VdeskResult aTrashed = runVdesk({ "--json", "rm", "--trash", m_aDocs + "/sub" });
        ASSERT_EQ(aTrashed.nExit, 0) << aTrashed.aOut << aTrashed.aErr;
        expectFailedVisibly(runWithFaults({ "--json", "--answer", "approve", "trash", "--empty" },
            aTrashedDocs + "/sub", m_aTrash));
        // What is left of the folder is listed; nothing else changed.
        ASSERT_TRUE(fs::exists(aTrashedDocs + "/sub"));
        expectListedIfTrashed(aTrashedDocs + "/sub");
        // An interrupted purge must not leave an entry marked as pending, or the item would be on
        // disk without a settled record.
        EXPECT_EQ(readAll(m_aTrash + "/.vona-trash-index").find("pending"), std::string::npos);
        // Wholeness of every file is not demanded here, because a purge may already have deleted
        // some files of the folder. Those that remain must still be complete.
        expectNothingHalf(originalVersions());
        std::map<std::string, std::string> aAtHome = m_aBefore;
        // The folder left the documents when it was trashed, so its files are taken out of the
        // expectation. The slash in "sub/" limits this to files inside it.
        std::erase_if(aAtHome, [](const auto& rFile) { return rFile.first.rfind("sub/", 0) == 0; });
        EXPECT_EQ(userFiles(m_aDocs), aAtHome);
        break;
    }
    case Operation::DesktopTrash: {
        const std::string aTrash = useDesktopLayout();
        // The destination is the folder of the records rather than the whole trash, so that a
        // write or open fault hits the record and not the item's own data.
        expectFailedVisibly(runWithFaults(
            { "--json", "rm", "--trash", m_aDocs + "/big" }, m_aDocs + "/big", aTrash + "/info"));
        expectWholeAtOneOf(m_aBefore, m_aDocs, aTrash + "/files");
        expectNothingHalf(originalVersions());
        expectEveryRecordHasItsItem(aTrash);
        expectListedIfTrashed(aTrash + "/files/big");
        break;
    }
    case Operation::DesktopRestore: {
        const std::string aTrash = useDesktopLayout();
        VdeskResult aTrashed = runVdesk({ "--json", "rm", "--trash", m_aDocs + "/sub" });
        ASSERT_EQ(aTrashed.nExit, 0) << aTrashed.aOut << aTrashed.aErr;
        expectFailedVisibly(runWithFaults(
            { "--json", "restore", m_aDocs + "/sub" }, aTrash + "/files/sub", m_aDocs));
        expectWholeAtOneOf(m_aBefore, m_aDocs, aTrash + "/files");
        expectNothingHalf(originalVersions());
        expectEveryRecordHasItsItem(aTrash);
        expectListedIfTrashed(aTrash + "/files/sub");
        break;
    }
    case Operation::Put:
    case Operation::PutNew: {
        std::string aNew = patterned(200000, 9);
        std::string aTarget = m_aDocs + (rCase.eOperation == Operation::Put ? "/big" : "/fresh");
        // Source and destination are the same folder, so the fault covers the target and anything
        // written beside it, whichever of the two the table names.
        expectFailedVisibly(
            runWithFaults({ "--json", "put", aTarget, "-" }, m_aDocs, m_aDocs, aNew));
        // With both places equal this demands that every old file is unchanged, /big included. The
        // new bytes allowed below can therefore not stand in for the old /big; they matter for
        // /fresh, which had no old version.
        expectWholeAtOneOf(m_aBefore, m_aDocs, m_aDocs);
        std::vector<std::string> aVersions = originalVersions();
        aVersions.push_back(aNew);
        expectNothingHalf(aVersions);
        break;
    }
    case Operation::Move:
    case Operation::Copy:
        expectFailedVisibly(
            runWithFaults({ "--json", rCase.eOperation == Operation::Move ? "mv" : "cp",
                              m_aDocs + "/sub", m_aDest },
                m_aDocs + "/sub", m_aDest));
        expectWholeAtOneOf(m_aBefore, m_aDocs, m_aDest);
        // Complete is accepted as well as absent: when the originals cannot be removed after
        // copying, the finished copy may stay.
        expectAbsentOrComplete(m_aDest + "/sub", "sub");
        expectNothingHalf(originalVersions());
        // Each of these fails before anything of the source could go.
        EXPECT_TRUE(userFiles(m_aDocs) == m_aBefore) << "the source changed";
        break;
    case Operation::Relink: {
        expectFailedVisibly(runWithFaults(
            { "--json", "relink", m_aDocs + "/link", m_aDocs + "/big" }, m_aDocs, m_aDocs));
        std::error_code aError;
        // The overload with an error code turns a missing link into a failed expectation; the
        // other one would throw and end the test there.
        fs::path aTarget = fs::read_symlink(m_aDocs + "/link", aError);
        EXPECT_FALSE(aError) << "the link is gone";
        // Old or new target are both acceptable, anything else is not.
        EXPECT_TRUE(aTarget == "small.txt" || aTarget == m_aDocs + "/big") << aTarget;
        expectNothingHalf(originalVersions());
        break;
    }
    case Operation::Bookmark: {
        // The write-back happens when the content goes, where nobody can be
        // told: the old version must simply stay.
        VdeskResult aResult
            = runWithFaults({ "--json", "set", m_aDocs + "/mark.url", "URL=http://new.example/" },
                m_aDocs, m_aDocs);
        std::string aNow = readAll(m_aDocs + "/mark.url");
        EXPECT_TRUE(aNow == m_aBefore["mark.url"]
            || aNow.find("URL=http://new.example/") != std::string::npos)
            << aNow << aResult.aErr;
        std::vector<std::string> aVersions = originalVersions();
        // The bookmark's present content was judged just above, so it is admitted here and the
        // check concentrates on the other files and on temporaries.
        aVersions.push_back(aNow);
        expectNothingHalf(aVersions);
        break;
    }
    case Operation::List:
        expectFailedVisibly(
            runWithFaults({ "--json", "ls", m_aDocs + "/sub" }, m_aDocs + "/sub", m_aDocs));
        expectNothingHalf(originalVersions());
        EXPECT_EQ(userFiles(m_aDocs), m_aBefore);
        break;
    }
    // Guards against a case that passes without its fault having struck. This matters most for
    // Bookmark, where no failure is demanded and an undisturbed run would otherwise look like
    // success.
    EXPECT_GT(faultsInjected(), 0u) << "the operation never reached the faulty call";
}

// These names are used twice, once as they stand and once with "_PREFIX" appended. WRITE takes a
// byte count, the others an errno name.
const char* const RENAME = "VONA_FAULT_RENAME";
const char* const WRITE = "VONA_FAULT_WRITE_AFTER";
const char* const MKDIR = "VONA_FAULT_MKDIR";
const char* const OPEN = "VONA_FAULT_OPEN";
const char* const READDIR = "VONA_FAULT_READDIR";
const char* const UNLINK = "VONA_FAULT_UNLINK";
const Where SOURCE = Where::Source;
const Where TARGET = Where::Destination;

// EXDEV is what rename reports between two file systems, so the rows that pair it with a second
// fault test the copying path on a single disk. A write limit of 0 hits the very first bytes,
// which suits the short index and record files; larger limits stop a copy midway.
INSTANTIATE_TEST_SUITE_P(Faults, FaultsTest,
    ::testing::Values(
        FaultCase { "TrashRenameRefused", Operation::Trash, { { RENAME, "EACCES", SOURCE } } },
        FaultCase { "TrashCopyOutOfSpace", Operation::Trash,
            { { RENAME, "EXDEV", SOURCE }, { WRITE, "100000", TARGET } } },
        FaultCase { "TrashCopyTargetUnwritable", Operation::Trash,
            { { RENAME, "EXDEV", SOURCE }, { OPEN, "EACCES", TARGET } } },
        FaultCase { "TrashCopyOriginalBusy", Operation::Trash,
            { { RENAME, "EXDEV", SOURCE }, { UNLINK, "EBUSY", SOURCE } } },
        FaultCase { "TrashIndexOutOfSpace", Operation::Trash, { { WRITE, "0", TARGET } } },
        FaultCase { "TrashIndexNotCreatable", Operation::Trash, { { OPEN, "EACCES", TARGET } } },
        FaultCase { "TrashFolderNoMkdir", Operation::TrashFolder, { { MKDIR, "EACCES", TARGET } } },
        FaultCase { "TrashFolderCopyUnreadable", Operation::TrashFolder,
            { { RENAME, "EXDEV", SOURCE }, { READDIR, "EIO", SOURCE } } },
        FaultCase { "TrashFolderCopyOutOfSpace", Operation::TrashFolder,
            { { RENAME, "EXDEV", SOURCE }, { WRITE, "60000", TARGET } } },
        FaultCase { "TrashFolderCopyNoMkdir", Operation::TrashFolder,
            { { RENAME, "EXDEV", SOURCE }, { MKDIR, "EACCES", TARGET } } },
        FaultCase { "TrashFolderCopyOriginalBusy", Operation::TrashFolder,
            { { RENAME, "EXDEV", SOURCE }, { UNLINK, "EBUSY", SOURCE } } },
        FaultCase { "RestoreRenameRefused", Operation::Restore, { { RENAME, "EACCES", SOURCE } } },
        FaultCase { "RestoreCopyOutOfSpace", Operation::Restore,
            { { RENAME, "EXDEV", SOURCE }, { WRITE, "60000", TARGET } } },
        FaultCase { "RestoreCopyTargetUnwritable", Operation::Restore,
            { { RENAME, "EXDEV", SOURCE }, { OPEN, "EACCES", TARGET } } },
        FaultCase { "PurgeIndexNotWritable", Operation::Purge, { { OPEN, "EACCES", TARGET } } },
        FaultCase { "PurgeIndexOutOfSpace", Operation::Purge, { { WRITE, "0", TARGET } } },
        FaultCase { "PurgeItemBusy", Operation::Purge, { { UNLINK, "EBUSY", SOURCE } } },
        FaultCase { "PurgeFolderUnreadable", Operation::Purge, { { READDIR, "EIO", SOURCE } } },
        FaultCase { "DesktopTrashRenameRefused", Operation::DesktopTrash,
            { { RENAME, "EACCES", SOURCE } } },
        FaultCase {
            "DesktopTrashRecordOutOfSpace", Operation::DesktopTrash, { { WRITE, "0", TARGET } } },
        FaultCase { "DesktopTrashRecordNotCreatable", Operation::DesktopTrash,
            { { OPEN, "EACCES", TARGET } } },
        FaultCase { "DesktopRestoreRenameRefused", Operation::DesktopRestore,
            { { RENAME, "EACCES", SOURCE } } },
        FaultCase { "PutOutOfSpace", Operation::Put, { { WRITE, "1000", SOURCE } },
            "no space left on device" },
        FaultCase {
            "PutNotOpenable", Operation::Put, { { OPEN, "EACCES", SOURCE } }, "permission denied" },
        FaultCase { "PutReplaceRefused", Operation::Put, { { RENAME, "EACCES", SOURCE } } },
        FaultCase { "PutNewOutOfSpace", Operation::PutNew, { { WRITE, "1000", SOURCE } },
            "no space left on device" },
        FaultCase { "PutNewNotCreatable", Operation::PutNew, { { OPEN, "EACCES", SOURCE } },
            "permission denied" },
        FaultCase {
            "MoveRefused", Operation::Move, { { RENAME, "EACCES", SOURCE } }, "permission denied" },
        FaultCase { "MoveAcrossDevicesOutOfSpace", Operation::Move,
            { { RENAME, "EXDEV", SOURCE }, { WRITE, "60000", TARGET } },
            "no space left on device" },
        FaultCase { "MoveAcrossDevicesNoMkdir", Operation::Move,
            { { RENAME, "EXDEV", SOURCE }, { MKDIR, "EACCES", TARGET } }, "permission denied" },
        FaultCase { "MoveAcrossDevicesUnreadable", Operation::Move,
            { { RENAME, "EXDEV", SOURCE }, { READDIR, "EIO", SOURCE } }, "input/output error" },
        FaultCase { "MoveAcrossDevicesOriginalBusy", Operation::Move,
            { { RENAME, "EXDEV", SOURCE }, { UNLINK, "EBUSY", SOURCE } } },
        FaultCase { "CopyOutOfSpace", Operation::Copy, { { WRITE, "60000", TARGET } },
            "no space left on device" },
        FaultCase { "CopyTargetUnwritable", Operation::Copy, { { OPEN, "EACCES", TARGET } },
            "permission denied" },
        FaultCase { "RelinkRenameRefused", Operation::Relink, { { RENAME, "EACCES", SOURCE } } },
        FaultCase { "BookmarkOutOfSpace", Operation::Bookmark, { { WRITE, "10", SOURCE } } },
        FaultCase {
            "BookmarkReplaceRefused", Operation::Bookmark, { { RENAME, "EACCES", SOURCE } } },
        FaultCase { "BookmarkNotWritable", Operation::Bookmark, { { OPEN, "EACCES", SOURCE } } },
        FaultCase { "ListUnreadable", Operation::List, { { READDIR, "EIO", SOURCE } },
            "input/output error" }),
    [](const ::testing::TestParamInfo<FaultCase>& rInfo) {
        // Makes a failing case recognisable and selectable by name, where the default would be its
        // position in the table.
        return std::string(rInfo.param.pName);
    });

} // namespace

namespace {

// Sets environment variables for the clients started while it lives.
class ScopedEnvironment {
public:
    explicit ScopedEnvironment(std::vector<std::pair<std::string, std::string>> aValues)
        : m_aValues(std::move(aValues))
    {
        // Overwrites values that are already set. The destructor removes the names and does not
        // bring earlier values back, so use it for variables that nothing else in the process
        // depends on.
        for (const auto& [rName, rValue] : m_aValues)
            setenv(rName.c_str(), rValue.c_str(), 1);
    }
    ~ScopedEnvironment()
    {
        for (const auto& rEntry : m_aValues)
            unsetenv(rEntry.first.c_str());
    }

private:
    std::vector<std::pair<std::string, std::string>> m_aValues;
};

// Polls about once a millisecond, up to 60000 times, so it gives up after a minute or somewhat
// more. Callers must check the result, as false means the client never reached its pause.
bool waitForFile(const std::string& rPath)
{
    for (int nTry = 0; nTry < 60000; ++nTry) {
        if (fs::exists(rPath))
            return true;
        usleep(1000);
    }
    return false;
}

// A trash whose index, settings or folders were made hostile: the client stops before anything
// moves, says why, and lists nothing it would follow outside the trash.
class HostileTrashTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_aDocs = m_aTree.makeDir("home/docs");
        m_aItem = m_aTree.writeFile("home/docs/item", "keep me");
        // The path only; the folder is left for the client or for the individual test to create.
        m_aTrash = m_aTree.path("trashparent") + "/fsys-trash";
        useSettings("Trash-Dir = " + m_aTree.path("trashparent"));
    }
    // Writes the whole file anew, so a later call replaces the setting from SetUp instead of
    // adding to it.
    void useSettings(const std::string& rLine)
    {
        m_aTree.writeFile("home/.config/vona/settings", "[Directories]\n" + rLine + "\n");
    }
    // rm --trash fails, says so, and the item stays whole where it was.
    void expectRefusedBeforeAnythingMoves(const std::string& rReason)
    {
        VdeskResult aResult = runVdesk({ "rm", "--trash", m_aItem });
        EXPECT_EQ(aResult.nExit, 1) << aResult.aOut << aResult.aErr;
        EXPECT_NE(aResult.aErr.find(rReason), std::string::npos) << aResult.aErr;
        // Comparing the content shows in one step that the item was neither moved nor cut.
        EXPECT_EQ(readAll(m_aItem), "keep me");
    }

    TempTree m_aTree;
    std::string m_aDocs;
    std::string m_aItem;
    std::string m_aTrash;
};

TEST_F(HostileTrashTest, AnIndexThatIsNoRegularFileStopsTheTrash)
{
    // Each case puts something at the index's path that a plain read could not cope with: opening
    // a fifo without a writer blocks, a directory has no content to read, and /dev/zero never
    // ends. A client that did not look first would hang rather than fail.
    struct Case {
        const char* pName;
        std::function<void(const std::string&)> aMake;
    } const aCases[] = {
        { "fifo", [](const std::string& rIndex) { ::mkfifo(rIndex.c_str(), 0600); } },
        { "directory", [](const std::string& rIndex) { fs::create_directory(rIndex); } },
        { "link-to-zero",
            [](const std::string& rIndex) { fs::create_symlink("/dev/zero", rIndex); } },
    };
    for (const Case& rCase : aCases) {
        SCOPED_TRACE(rCase.pName);
        // Needed in the first round, as no trash exists yet; later rounds find the folder and
        // leave it alone.
        fs::create_directories(m_aTrash);
        fs::permissions(m_aTrash, fs::perms::owner_all);
        std::string aIndex = m_aTrash + "/.vona-trash-index";
        rCase.aMake(aIndex);
        expectRefusedBeforeAnythingMoves("trash index");
        EXPECT_FALSE(fs::exists(m_aTrash + m_aItem));
        // Clears the way for the next case. It handles the directory as well and removes the link
        // itself, not what it points to.
        fs::remove_all(aIndex);
    }
}

TEST_F(HostileTrashTest, ATrashLocationThatIsNotAbsoluteIsRefused)
{
    // An empty value, a relative one and one with a name in $(...) that does not yield an absolute
    // path.
    for (const char* pLine : { "Trash-Dir =", "Trash-Dir = reltrash", "Trash-Dir = $(nothing)x" }) {
        SCOPED_TRACE(pLine);
        useSettings(pLine);
        expectRefusedBeforeAnythingMoves(
            "the trash location in the settings is not an absolute path");
        // Where a relative location would have ended up if it were taken from the working
        // directory.
        EXPECT_FALSE(fs::exists("reltrash"));
        // An empty location joined with "/fsys-trash" would put the trash at the root of the file
        // system.
        EXPECT_FALSE(fs::exists("/fsys-trash/" + m_aItem));
        VdeskResult aList = runVdesk({ "trash" });
        EXPECT_NE(aList.nExit, 0) << "the trash can follows the same rule";
    }
}

TEST_F(HostileTrashTest, ALinkInASharedTemporaryFolderIsNotFollowed)
{
    std::string aShared = m_aTree.makeDir("sharedtmp");
    fs::permissions(aShared, fs::perms::all | fs::perms::sticky_bit);
    std::string aTheirs = m_aTree.makeDir("theirs");
    std::string aLink = aShared + "/fsys-trash";
    fs::create_symlink(aTheirs, aLink);
    ASSERT_EQ(::lchown(aLink.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chown(aTheirs.c_str(), 65534, 65534), 0);
    SavedEnvironment aSaved({ "TMPDIR" });
    SavedEnvironment::set("TMPDIR", aShared.c_str());
    useSettings("Trash-Dir = $(temp)");
    expectRefusedBeforeAnythingMoves("is not a directory (or is a link)");
    EXPECT_TRUE(fs::is_empty(aTheirs)) << "nothing of the victim's lands in their folder";
}

// A file written into a folder while it is deleted for good (paused by the fault library at its
// first removal): either it goes with the folder and so does the record, or the folder stays with
// what is left, listed; the command says so and exits 1 then.
TEST_F(HostileTrashTest, AFileAppearingInAFolderWhileItIsPurgedIsNeverLeftUnlisted)
{
    m_aTree.writeFile("home/docs/folder/a", "a");
    m_aTree.writeFile("home/docs/folder/b", "b");
    ASSERT_EQ(runVdesk({ "rm", "--trash", m_aDocs + "/folder" }).nExit, 0);
    const std::string aTrashed = m_aTrash + m_aDocs + "/folder";
    const std::string aPaused = m_aTree.path("paused");
    VdeskResult aResult;
    {
        // The prefix ends in a slash, so the pause is tied to entries inside the folder and not to
        // the folder itself. The variables live until the end of this block, which keeps the
        // listing below free of faults.
        ScopedEnvironment aFaults(
            { { "LD_PRELOAD", VONA_FAULT_LIBRARY }, { "VONA_FAULT_PAUSE_UNLINK", "1" },
                { "VONA_FAULT_PAUSE_UNLINK_PREFIX", aTrashed + "/" },
                { "VONA_FAULT_PAUSE_FILE", aPaused } });
        VdeskProcess aClient({ "--answer", "approve", "trash", "--empty" });
        ASSERT_TRUE(waitForFile(aPaused)) << "the purge never reached the folder's files";
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the client is let go.
        std::ofstream(aTrashed + "/newcomer") << "new";
        // Removing the file releases the paused client; waiting for it before this would block.
        fs::remove(aPaused);
        aResult = aClient.wait();
    }
    VdeskResult aList = runVdesk({ "--json", "trash" });
    // Whether the client notices the newcomer depends on how it walks the folder, so both outcomes
    // are accepted, each with its own consistent exit status and listing.
    if (fs::exists(aTrashed)) {
        EXPECT_EQ(aResult.nExit, 1) << aResult.aErr;
        EXPECT_NE(
            aResult.aErr.find("cannot delete file://" + aTrashed + " for good"), std::string::npos)
            << aResult.aErr;
        EXPECT_NE(aList.aOut.find("\"url\":\"file://" + aTrashed + "\""), std::string::npos);
        EXPECT_EQ(readAll(aTrashed + "/newcomer"), "new");
    } else {
        EXPECT_EQ(aResult.nExit, 0) << aResult.aErr;
        EXPECT_EQ(aList.aOut, "");
    }
    EXPECT_EQ(readAll(m_aTrash + "/.vona-trash-index").find("pending"), std::string::npos);
}

TEST_F(HostileTrashTest, DamagedAndOutsideEntriesAreNeverListedAsTrashed)
{
    ASSERT_EQ(runVdesk({ "rm", "--trash", m_aItem }).nExit, 0);
    std::string aPasswd = m_aTree.writeFile("x/passwd", "secret");
    // The genuine index with one valid entry. Every case appends its line to this copy, so the
    // cases do not build on each other.
    std::string aIndex = readAll(m_aTrash + "/.vona-trash-index");
    // The lines have the form time, tab, path. The first path starts with the trash's own, so
    // comparing beginnings would accept it, yet its two ".." lead from trashparent/fsys-trash back
    // to the tree's root and on to x/passwd. The last one carries a name of 20 MiB.
    struct Case {
        const char* pName;
        std::string aLine;
    } const aCases[] = {
        { "dot-dot", "2026-12-20T10:00:00Z\t" + m_aTrash + "/../../x/passwd\n" },
        { "outside", "2026-12-20T10:00:00Z\t" + aPasswd + "\n" },
        { "over-long",
            "2026-12-20T10:00:00Z\t" + m_aTrash + "/" + std::string(20u << 20, 'a') + "\n" },
    };
    for (const Case& rCase : aCases) {
        SCOPED_TRACE(rCase.pName);
        m_aTree.writeFile("trashparent/fsys-trash/.vona-trash-index", aIndex + rCase.aLine);
        VdeskResult aList = runVdesk({ "--json", "trash" });
        EXPECT_EQ(aList.nExit, 0) << aList.aErr;
        // The message is cut to 2000 characters, as the over-long case could otherwise flood the
        // report.
        EXPECT_EQ(aList.aOut.find("passwd"), std::string::npos) << aList.aOut.substr(0, 2000);
        EXPECT_NE(aList.aOut.find("\"state\":\"damaged\""), std::string::npos);
        EXPECT_NE(aList.aOut.find("\"state\":\"trashed\""), std::string::npos)
            << "the real item stays listed";
        // An entry in the index must not make a file outside the trash restorable, even when it is
        // asked for by its exact path.
        EXPECT_NE(runVdesk({ "restore", aPasswd }).nExit, 0);
        EXPECT_EQ(readAll(aPasswd), "secret");
    }
}

} // namespace

// A trash folder whose reading fails part way: the listing and the emptying say so and end with
// 1, as ls does, instead of showing a trash that holds nothing. A restore of a recorded item
// needs no folder read where the index names it (the own layout), and works; where the original
// place is told only by the records (the desktop's layout), it fails the same way.
TEST(TrashReadErrorTest, AFolderOfTheTrashThatCannotBeReadIsReported)
{
    for (const char* pLayout : { "own", "freedesktop" }) {
        SCOPED_TRACE(pLayout);
        const bool bOwn = std::string(pLayout) == "own";
        TempTree aTree;
        aTree.writeFile(
            "home/.config/vona/settings", std::string("Trash-Layout = ") + pLayout + "\n");
        const std::string aItem = aTree.writeFile("home/docs/item", "keep me");
        ASSERT_EQ(runVdesk({ "rm", "--trash", aItem }).nExit, 0);
        const std::string aFolder
            = bOwn ? aTree.path("home/.qv-fsys-trash") : aTree.path("home/.local/share/Trash/info");
        const struct {
            std::vector<std::string> aCommand;
            bool bFails;
        } aCommands[] = {
            { { "trash" }, true },
            { { "--answer", "approve", "trash", "--empty" }, true },
            { { "restore", aItem }, !bOwn },
        };
        for (const auto& rCase : aCommands) {
            SCOPED_TRACE(rCase.aCommand.back());
            VdeskResult aResult;
            {
                ScopedEnvironment aFaults({ { "LD_PRELOAD", VONA_FAULT_LIBRARY },
                    { "VONA_FAULT_READDIR", "EIO" }, { "VONA_FAULT_PREFIX", aFolder } });
                aResult = runVdesk(rCase.aCommand);
            }
            EXPECT_EQ(aResult.nExit, rCase.bFails ? 1 : 0) << aResult.aOut << aResult.aErr;
            if (rCase.bFails) {
                EXPECT_NE(aResult.aErr.find("input/output error"), std::string::npos)
                    << aResult.aErr;
            }
        }
        VdeskResult aList = runVdesk({ "trash" });
        EXPECT_EQ(aList.aOut.find(aItem) == std::string::npos, bOwn)
            << "in the trash unless restored: " << aList.aOut;
        EXPECT_EQ(fs::exists(aItem), bOwn);
    }
}

// An operation reads the records of its own item only (the listing reads them all): with the
// records folder unreadable, trashing still works.
TEST(TrashReadErrorTest, AnOperationReadsNoRecordButItsOwn)
{
    TempTree aTree;
    aTree.writeFile("home/.config/vona/settings", "Trash-Layout = freedesktop\n");
    const std::string aItem = aTree.writeFile("home/docs/item", "keep me");
    const std::string aInfo = aTree.path("home/.local/share/Trash/info");
    ASSERT_EQ(runVdesk({ "rm", "--trash", aTree.writeFile("home/docs/other", "o") }).nExit, 0);
    ScopedEnvironment aFaults({ { "LD_PRELOAD", VONA_FAULT_LIBRARY },
        { "VONA_FAULT_READDIR", "EIO" }, { "VONA_FAULT_PREFIX", aInfo } });
    VdeskResult aTrash = runVdesk({ "rm", "--trash", aItem });
    EXPECT_EQ(aTrash.nExit, 0) << aTrash.aErr;
    const std::string aPlace = aTree.path("home/.local/share/Trash/files/item");
    EXPECT_EQ(readAll(aPlace), "keep me");
    EXPECT_EQ(runVdesk({ "trash" }).nExit, 1) << "the listing reads them all";
    // An item named by its place in the trash is looked up by its own record.
    const std::string aOther = aTree.path("home/.local/share/Trash/files/other");
    for (const std::vector<std::string>& rCommand : std::vector<std::vector<std::string>> {
             { "restore", aPlace }, { "--answer", "approve", "trash", "--empty", aOther } }) {
        VdeskResult aResult = runVdesk(rCommand);
        EXPECT_EQ(aResult.nExit, 0) << rCommand[0] << ": " << aResult.aErr;
    }
    EXPECT_EQ(readAll(aItem), "keep me");
    EXPECT_FALSE(fs::exists(aOther));
}

// Ctrl-C while a copy across file systems is surely under way (paused by the
// fault library after its first MiB) aborts the task: the client ends with
// 1, the source is whole, and neither the item nor a temporary is left.
TEST(InterruptTest, CtrlCAbortsACrossDeviceTransferAndLeavesNothingBehind)
{
    for (const char* pCommand : { "cp", "mv" }) {
        SCOPED_TRACE(pCommand);
        TempTree aTree;
        const std::string aItem = aTree.makeDir("home/docs/item");
        // Three MiB, so that the pause after the first one falls well inside this file.
        aTree.writeFile("home/docs/item/big", patterned(3u << 20, 4));
        aTree.writeFile("home/docs/item/sub/small", "small");
        const std::string aDest = aTree.makeDir("home/dest");
        const std::string aPaused = aTree.path("paused");
        VdeskResult aResult;
        {
            // The refused rename makes mv copy as well, so both commands pass through the same
            // interruptible transfer. The pause is tied to the destination, where the copy is
            // written.
            ScopedEnvironment aFaults({ { "LD_PRELOAD", VONA_FAULT_LIBRARY },
                { "VONA_FAULT_RENAME", "EXDEV" }, { "VONA_FAULT_RENAME_PREFIX", aItem },
                { "VONA_FAULT_PAUSE_AFTER", std::to_string(1u << 20) },
                { "VONA_FAULT_PAUSE_AFTER_PREFIX", aDest }, { "VONA_FAULT_PAUSE_FILE", aPaused } });
            VdeskProcess aClient({ pCommand, aItem, aDest });
            ASSERT_TRUE(waitForFile(aPaused)) << "the copy never reached its second MiB";
            // Sent while the client stands still. Without the pause the copy might be finished
            // before the signal arrived.
            aClient.signal(SIGINT);
            // The copy goes on only once the task knows it is aborted.
            ASSERT_TRUE(aClient.waitForError("interrupted"));
            fs::remove(aPaused);
            aResult = aClient.wait();
        }
        EXPECT_EQ(aResult.nExit, 1) << aResult.aErr;
        // The expected bytes are generated again from the same size and seed.
        EXPECT_TRUE(readAll(aItem + "/big") == patterned(3u << 20, 4)) << "the source changed";
        EXPECT_EQ(readAll(aItem + "/sub/small"), "small");
        EXPECT_TRUE(fs::is_empty(aDest)) << "a temporary or part of the item is left";
    }
}

// Where the kernel refuses every copy of its own (copy_file_range, splice, sendfile), put and
// cat still deliver every byte, through reads and writes.
TEST(KernelCopyTest, RefusedKernelCopiesLeaveTheWholeWorkToReadsAndWrites)
{
    TempTree aTree;
    const std::string aData = patterned(5u << 20, 5);
    const std::string aSource = aTree.writeFile("home/source", aData);
    const std::string aLog = aTree.path("faults.log");
    const std::string aProgram = VONA_TEST_BINDIR "/vdesk";
    // The '%' marks where the target path goes. The single quotes around it are needed because the
    // target is named after the case and contains spaces.
    const struct {
        const char* pName;
        std::string aCommand;
    } aCases[] = {
        { "put from a pipe", "cat '" + aSource + "' | " + aProgram + " put '%' -" },
        { "put from a file", aProgram + " put '%' '" + aSource + "'" },
        { "cat into a file", aProgram + " cat '" + aSource + "' >'%'" },
    };
    for (const auto& r : aCases) {
        SCOPED_TRACE(r.pName);
        const std::string aTarget = aTree.path(std::string("home/") + r.pName);
        std::string aCommand = r.aCommand;
        aCommand.replace(aCommand.find('%'), 1, aTarget);
        // Starts each case with no log, so that an entry found below stems from this case.
        // Removing a file that does not exist is no error here.
        fs::remove(aLog);
        int nStatus;
        {
            ScopedEnvironment aFaults({ { "LD_PRELOAD", VONA_FAULT_LIBRARY },
                { "VONA_FAULT_KERNEL_COPY", "EXDEV" },
                { "VONA_FAULT_KERNEL_COPY_PREFIX", aTree.root() }, { "VONA_FAULT_LOG", aLog } });
            // A shell is needed for the pipe and the redirection. For a pipeline it returns the
            // status of the last command, which is the client.
            nStatus = std::system(aCommand.c_str());
        }
        // The exit status has a meaning only if the shell ended normally, hence the order of the
        // two tests.
        EXPECT_TRUE(WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0) << aCommand;
        // On failure only the size is reported, not the 5 MiB of content.
        EXPECT_TRUE(readAll(aTarget) == aData) << readAll(aTarget).size() << " bytes arrived";
        EXPECT_FALSE(readAll(aLog).empty()) << "the kernel's copy was never tried";
    }
}
