// The file content: opening into sinks and streams, inserting new contents, its commands.
#include "provider/kinds/KindsFixture.hpp"

#include <cstdio>
#include <unistd.h>

namespace com::kel::vona::test {
namespace {

// Command handles: these numbers choose what a content does with the argument it is given.
constexpr Int32 nOpen = 1;
constexpr Int32 nInsert = 6;

// An output stream that breaks off at the first write.
class BrokenOutput : public WeakObject, public io::XOutputStream {
public:
    VONA_FORWARD_REFCOUNT(WeakObject)
    Any queryInterface(const Type& rType) override
    {
        Any aAnswer = queryInterfaces(rType, static_cast<io::XOutputStream*>(this));
        return aAnswer.hasValue() ? aAnswer : WeakObject::queryInterface(rType);
    }
    // Fails before a single byte is accepted, so a pump writing here breaks off with its first
    // chunk.
    void writeBytes(const Sequence<Int8>&) override { throw io::IOException(u"disk full"); }
    void flush() override { }
    void closeOutput() override { }
};

class FileContentTest : public KindsTest {
protected:
    FileContentTest()
    {
        // The known text lets later tests tell an untouched file from a replaced or a truncated
        // one.
        m_aPath = m_aTree.writeFile("doc.txt", "old contents");
        m_aFile = create(m_aPath);
    }

    Reference<ucb::XCommandTask> runOnFile(Int32 nHandle, const Any& rArgument)
    {
        // The runs of one test share this environment, so its requests add up; tests with two
        // failing commands expect two codes.
        return run(m_aFile.pContent, nHandle, rArgument, m_xEnvironment.get());
    }

    static Any sourceOf(const std::string& rData)
    {
        // A data source is handed a stream and writes into it itself, whereas the plain input
        // stream below has to be pumped into the file.
        return Any(Reference<io::XActiveDataSource>(new WritingSource(rData)));
    }
    // npos is larger than any length, so a stream made without the second argument does not reach
    // its point of failure.
    static Any streamOf(const std::string& rData, std::size_t nFailAfter = std::string::npos)
    {
        return Any(Reference<io::XInputStream>(new BytesInput(rData, nFailAfter)));
    }

    std::string m_aPath;
    DesktopContent::ContentEntry m_aFile;
    Reference<ScriptedEnvironment> m_xEnvironment = new ScriptedEnvironment;
};

TEST_F(FileContentTest, OpenHandsTheFileToAReadingSink)
{
    // The three handles must treat a reading sink alike. A new sink for each round keeps a stream
    // from an earlier one from passing the checks.
    for (Int32 nHandle : { 1, 7, 8 }) {
        SCOPED_TRACE(nHandle);
        Reference<ReadingSink> xSink = new ReadingSink;
        Reference<ucb::XCommandTask> xTask = runOnFile(nHandle, openArgument(nHandle, xSink.get()));
        EXPECT_EQ(xTask->getStatus(), ucb::ContentTaskStatus::DONE);
        EXPECT_TRUE(xSink->m_bStarted);
        ASSERT_TRUE(xSink->m_xStream.is());
        EXPECT_EQ(readAll(xSink->m_xStream), "old contents");
    }
}

TEST_F(FileContentTest, OpenPumpsALargeFileWholeIntoAnOutputStream)
{
    // Written in a pattern that tells every offset apart, so that a lost,
    // repeated or reordered chunk shows.
    const std::uint64_t nSize = (300ULL << 20) + 5;
    const std::string aBig = m_aTree.path("big.bin");
    {
        std::FILE* pOut = std::fopen(aBig.c_str(), "wb");
        ASSERT_NE(pOut, nullptr);
        // 2^17 words of 8 bytes make a chunk of 1 MiB. The file of 300 MiB and 5 bytes thus takes
        // 301 rounds.
        std::vector<std::uint64_t> aChunk(1 << 17);
        for (std::uint64_t nDone = 0; nDone < nSize; nDone += 8 * aChunk.size()) {
            for (std::size_t i = 0; i < aChunk.size(); ++i)
                aChunk[i] = CountingOutput::patternWord(nDone + 8 * i);
            // Limits the last round to what is left: at nDone = 300 MiB the smaller of 1048576 and
            // 5 is 5, so the file ends in the middle of a word.
            const std::size_t nBytes = std::min<std::uint64_t>(8 * aChunk.size(), nSize - nDone);
            ASSERT_EQ(std::fwrite(aChunk.data(), 1, nBytes, pOut), nBytes);
        }
        // Buffered data may reach the disk only here, so a full disk can show as late as this
        // call.
        ASSERT_EQ(std::fclose(pOut), 0);
    }
    DesktopContent::ContentEntry aContent = create(aBig);
    Reference<CountingOutput> xOutput = new CountingOutput;
    Reference<ucb::XCommandTask> xTask
        = run(aContent.pContent, nOpen, openArgument(0, xOutput.get()), m_xEnvironment.get());

    // execute returns only once the pump has finished.
    EXPECT_EQ(xTask->getStatus(), ucb::ContentTaskStatus::DONE);
    EXPECT_TRUE(xOutput->m_bClosed);
    // The byte count catches a transfer that stops early, which the pattern check alone could not
    // notice.
    EXPECT_EQ(xOutput->m_nBytes, nSize);
    EXPECT_TRUE(xOutput->m_bIntact);
    EXPECT_TRUE(m_xEnvironment->m_aRequests.empty());
}

class FileContentErrorTest : public FileContentTest {
protected:
    // Opens a file content of the path, whatever is there now; the codes reported.
    std::vector<ucb::IOErrorCode> openFails(const std::string& rPath)
    {
        // Built directly with the status of an ordinary file, so that a file content exists even
        // when the path is missing or names a directory. The failure then has to come from the
        // open itself.
        Reference<DesktopFileContent> xContent = new DesktopFileContent(
            hierarchy::SharedPath(u16(rPath)), m_xConnector.get(), lstatOf(m_aPath));
        Reference<ReadingSink> xSink = new ReadingSink;
        Reference<ucb::XCommandTask> xTask
            = run(xContent.get(), nOpen, openArgument(0, xSink.get()), m_xEnvironment.get());
        EXPECT_EQ(xTask->getStatus(), ucb::ContentTaskStatus::ABORTED);
        EXPECT_FALSE(xSink->m_xStream.is());
        // Exactly one request, with flag 1. The list grows with each failure, so a test can call
        // this helper once.
        EXPECT_EQ(m_xEnvironment->m_aOffered, std::vector<Int32> { 1 }) << "abort only";
        return m_xEnvironment->codes();
    }
};

TEST_F(FileContentErrorTest, MissingFile)
{
    EXPECT_EQ(openFails(m_aTree.path("gone")),
        std::vector<ucb::IOErrorCode> { ucb::IOErrorCode::NOT_EXISTING });
}

TEST_F(FileContentErrorTest, DirectoryIsNotReportedMissing)
{
    // POSIX lets a directory be opened for reading, so a successful open does not yet prove that
    // there is a file. The expected NO_FILE is the code that EISDIR maps to.
    EXPECT_EQ(openFails(m_aTree.makeDir("dir")),
        std::vector<ucb::IOErrorCode> { ucb::IOErrorCode::NO_FILE });
}

TEST_F(FileContentErrorTest, UnreadableFileIsNotReportedMissing)
{
    // Permission bits do not stop root, so the chmod below would have no effect and the open would
    // succeed.
    if (::geteuid() == 0)
        GTEST_SKIP() << "running as root, which reads any file";
    const std::string aLocked = m_aTree.writeFile("locked", "secret");
    ASSERT_EQ(::chmod(aLocked.c_str(), 0), 0);
    EXPECT_EQ(
        openFails(aLocked), std::vector<ucb::IOErrorCode> { ucb::IOErrorCode::ACCESS_DENIED });
}

TEST_F(FileContentTest, OpenWithAnotherArgumentThrowsAndAborts)
{
    ucb::Command aCommand;
    aCommand.Handle = nOpen;
    aCommand.Argument = Any(Int32(0));
    // Created and executed by hand, so that the exception thrown by execute can be caught here. A
    // wrong argument is the caller's mistake: it throws and is not put to a handler as an I/O
    // error.
    Reference<ucb::XCommandTask> xTask = m_aFile.pContent->createCommandTask(aCommand, {}, {});
    EXPECT_THROW(xTask->execute(), lang::IllegalArgumentException);
    EXPECT_EQ(xTask->getStatus(), ucb::ContentTaskStatus::ABORTED);
}

TEST_F(FileContentTest, SinkWithoutAnyStreamInterfaceGetsNothing)
{
    // An object that is neither a reading sink nor an output stream, followed by a run with no
    // sink at all. Both count as done, since there is nobody to deliver to and nothing failed.
    Reference<ResultCollector> xNotASink = new ResultCollector;
    EXPECT_EQ(runOnFile(nOpen, openArgument(0, xNotASink.get()))->getStatus(),
        ucb::ContentTaskStatus::DONE);
    EXPECT_EQ(runOnFile(nOpen, openArgument(0))->getStatus(), ucb::ContentTaskStatus::DONE);
    EXPECT_TRUE(m_xEnvironment->m_aRequests.empty());
}

TEST_F(FileContentTest, InsertReplacesTheContentsFromASourceOrAStream)
{
    // Both kinds of argument go into the same file one after the other, so the text read after the
    // loop is that of the second round.
    for (const auto& [aWhat, aArgument] :
        std::vector<std::pair<std::string, Any>> { { "data source", sourceOf("from a source") },
            { "input stream", streamOf("through the pump") } }) {
        SCOPED_TRACE(aWhat);
        EXPECT_EQ(runOnFile(nInsert, aArgument)->getStatus(), ucb::ContentTaskStatus::DONE);
    }
    EXPECT_EQ(m_aTree.readFile("doc.txt"), "through the pump");
    EXPECT_TRUE(m_xEnvironment->m_aRequests.empty());
}

TEST_F(FileContentTest, InsertWithABadArgumentLeavesTheFileAlone)
{
    // The third case has the right type but holds a null reference, so checking the type of the
    // argument is not enough.
    for (const auto& [aWhat, aArgument] : std::vector<std::pair<std::string, Any>> {
             { "nothing", Any() }, { "a string", Any(String(u"data")) },
             { "an empty stream", Any(Reference<io::XInputStream>()) } }) {
        SCOPED_TRACE(aWhat);
        ucb::Command aCommand;
        aCommand.Handle = nInsert;
        aCommand.Argument = aArgument;
        Reference<ucb::XCommandTask> xTask = m_aFile.pContent->createCommandTask(aCommand, {}, {});
        EXPECT_THROW(xTask->execute(), lang::IllegalArgumentException);
        EXPECT_EQ(xTask->getStatus(), ucb::ContentTaskStatus::ABORTED);
    }
    // The argument has to be checked before the file is opened for writing, or a refused insert
    // would already have emptied it.
    EXPECT_EQ(m_aTree.readFile("doc.txt"), "old contents");
}

TEST_F(FileContentTest, PumpThatFailsPartWayAbortsAndKeepsTheOldFile)
{
    // The stream holds 1 MiB but fails after 4096 bytes. By then some data has been delivered, so
    // the old text survives only if the new data does not go straight over it.
    Reference<ucb::XCommandTask> xInsert
        = runOnFile(nInsert, streamOf(std::string(1 << 20, 'x'), 4096));
    EXPECT_EQ(xInsert->getStatus(), ucb::ContentTaskStatus::ABORTED);
    EXPECT_EQ(m_aTree.readFile("doc.txt"), "old contents");

    Reference<BrokenOutput> xBroken = new BrokenOutput;
    Reference<ucb::XCommandTask> xOpen = runOnFile(nOpen, openArgument(0, xBroken.get()));
    EXPECT_EQ(xOpen->getStatus(), ucb::ContentTaskStatus::ABORTED);

    // One code from the failed insert and one from the failed open. The outer parentheses keep the
    // commas of the list from splitting the macro's arguments.
    EXPECT_EQ(m_xEnvironment->codes(),
        (std::vector<ucb::IOErrorCode> { ucb::IOErrorCode::GENERAL, ucb::IOErrorCode::GENERAL }));
}

TEST_F(FileContentTest, WithoutAPumpNothingIsTransferred)
{
    // A service manager with nothing registered takes the place of the usual one, so no pump can
    // be obtained. Open and insert must then both abort with a request of their own, and neither
    // may touch its target.
    m_xRoot->m_xServiceFactory = new FakeServiceManager;
    Reference<CountingOutput> xOutput = new CountingOutput;
    EXPECT_EQ(runOnFile(nOpen, openArgument(0, xOutput.get()))->getStatus(),
        ucb::ContentTaskStatus::ABORTED);
    EXPECT_EQ(runOnFile(nInsert, streamOf("new"))->getStatus(), ucb::ContentTaskStatus::ABORTED);
    EXPECT_EQ(xOutput->m_nBytes, 0U);
    EXPECT_EQ(m_aTree.readFile("doc.txt"), "old contents");
    EXPECT_EQ(m_xEnvironment->m_aRequests.size(), 2U);
}

TEST_F(FileContentTest, CommandListEndsWithTheTransferCommands)
{
    // The list is compared in order, so a command added or moved in a base class shows up here as
    // well.
    std::vector<std::string> aCommands;
    for (const auto& rInfo : m_aFile.pContent->getCommands())
        aCommands.push_back(toUtf8(rInfo.Name));
    EXPECT_EQ(aCommands,
        (std::vector<std::string> {
            "delete", "undelete", "search", "insert", "open", "update", "synchronize" }));
    // Compares counts: a file has as many properties as the "base" list and adds none of its own.
    EXPECT_EQ(m_aFile.pContent->getProperties().getLength(),
        SuperRootContent::getStaticPropertyList("base").getLength());
}

} // namespace
} // namespace com::kel::vona::test
