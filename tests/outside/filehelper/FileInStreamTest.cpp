// The file input stream: lines and bytes from one position, open failures, pipes.
#include "support/TempTree.hpp"
#include <filehelper/FileInStream.hpp>
#include <vona/SystemError.hpp>

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

using namespace com::kel::vona;
using com::kel::vona::hierarchy::FileInStream;
using com::kel::vona::hierarchy::XLineInputStream;
using com::kel::vona::test::TempTree;

namespace {

// Passes the length explicitly, so zero bytes survive: a line read from the stream keeps its final
// zero in the string.
std::string text(const Sequence<Int8>& rBytes)
{
    return std::string(reinterpret_cast<const char*>(rBytes.getConstArray()), rBytes.size());
}

// Returns the stream even when opening failed, after recording the reason as text; a test that
// expects a failure constructs the stream itself.
Reference<FileInStream> openStream(const std::string& rPath)
{
    Reference<FileInStream> xStream(new FileInStream(rPath));
    EXPECT_TRUE(xStream->isOpen())
        << rPath << ": " << com::kel::vona::systemErrorText(xStream->getError());
    return xStream;
}

// All lines up to the end, each checked to be zero-terminated.
std::vector<std::string> readLines(XLineInputStream& rStream)
{
    std::vector<std::string> aLines;
    // An empty sequence means the end. A blank line is not empty, as it still holds its zero byte,
    // so it does not stop the loop.
    for (Sequence<Int8> aLine = rStream.readLine(); !aLine.empty(); aLine = rStream.readLine()) {
        EXPECT_EQ(aLine[aLine.getLength() - 1], 0) << "line without its zero byte";
        aLines.push_back(text(aLine).substr(0, aLine.size() - 1));
    }
    EXPECT_TRUE(rStream.readLine().empty()) << "the end stays the end";
    return aLines;
}

TEST(FileInStream, SplitsLinesAtEveryKindOfTerminator)
{
    // With 65535 letters the CR is byte 65536 and the LF the first byte after it. A reader that
    // forgot the CR at the buffer change would report an extra blank line between the two.
    const std::string aLong(65535, 'x'); // puts the CR of its CR LF at the end of a buffer
    // Longer than three buffers of 65536 bytes and without any terminator, so the line has to be
    // pieced together from several reads and ended by the end of the file.
    const std::string aHuge(200000, 'y');
    struct Case {
        std::string aContents;
        std::vector<std::string> aLines;
    };
    // CR LF counts as one terminator, but LF CR as two: "x\n\ry" gives x, a blank line and y. A
    // terminator at the very end adds no further line, so "\n" is one blank line and an empty file
    // has none.
    const Case aCases[] = {
        { "a\nb\n", { "a", "b" } },
        { "a\r\nb\r\n", { "a", "b" } },
        { "a\rb\r", { "a", "b" } },
        { "a\nlast", { "a", "last" } },
        { "only", { "only" } },
        { "", {} },
        { "\n", { "" } },
        { "a\n\nb\r\n\r\nc\r\rd", { "a", "", "b", "", "c", "", "d" } },
        { "x\n\ry", { "x", "", "y" } },
        { "1\r\n2\n3\r4", { "1", "2", "3", "4" } },
        { aLong + "\r\nnext", { aLong, "next" } },
        { aHuge, { aHuge } },
    };
    TempTree tree;
    for (const Case& rCase : aCases) {
        // Shortened to 20 characters, as the largest contents would flood the failure message.
        SCOPED_TRACE("contents \"" + rCase.aContents.substr(0, 20) + "\"");
        const Reference<FileInStream> xStream
            = openStream(tree.writeFile("lines", rCase.aContents));
        EXPECT_EQ(readLines(*xStream.get()), rCase.aLines);
    }
}

TEST(FileInStream, LinesAndBytesShareOnePosition)
{
    TempTree tree;
    const Reference<FileInStream> xStream = openStream(tree.writeFile("mixed", "head\r\nrest\r"));
    // Length 5 takes in the zero that ends the literal, matching the zero byte of the line.
    EXPECT_EQ(text(xStream->readLine()), std::string("head", 5));
    Sequence<Int8> aData;
    // Gets "rest" only if readLine has consumed the LF along with the CR, and if bytes it buffered
    // beyond the line are handed out here.
    EXPECT_EQ(xStream->readBytes(aData, 4), 4);
    EXPECT_EQ(text(aData), "rest");
    EXPECT_EQ(text(xStream->readLine()), std::string("", 1)); // a lone CR: one blank line
    EXPECT_TRUE(xStream->readLine().empty());
}

TEST(FileInStream, ReadsSkipsAndCountsBytes)
{
    TempTree tree;
    std::string aContents;
    // Counting numbers make the contents differ from place to place, so a read from a wrong
    // position does not match by accident.
    for (int i = 0; aContents.size() < 1024 * 1024 + 3; ++i)
        aContents += std::to_string(i) + ",";
    const Reference<FileInStream> xStream = openStream(tree.writeFile("data", aContents));
    Sequence<Int8> aData;
    EXPECT_EQ(xStream->available(), Int32(aContents.size()));
    EXPECT_EQ(xStream->readBytes(aData, 10), 10);
    EXPECT_EQ(text(aData), aContents.substr(0, 10));
    xStream->skipBytes(90);
    // 10 bytes read and 90 skipped put the position at 100.
    EXPECT_EQ(xStream->available(), Int32(aContents.size() - 100));
    // Larger than the stream's own buffer: part from the buffer, the rest direct.
    EXPECT_EQ(xStream->readBytes(aData, 700000), 700000);
    EXPECT_EQ(text(aData), aContents.substr(100, 700000));
    // May return fewer bytes than asked for, so the checks below continue from 700100 plus the
    // count it gave.
    const Int32 nSome = xStream->readSomeBytes(aData, 1000);
    EXPECT_GT(nSome, 0);
    EXPECT_LE(nSome, 1000);
    EXPECT_EQ(text(aData), aContents.substr(700100, size_t(nSome)));
    const size_t nRest = aContents.size() - 700100 - size_t(nSome);
    // Asks for 500 bytes more than are left. The count is what was really read, and the sequence
    // is cut to that size.
    EXPECT_EQ(xStream->readBytes(aData, Int32(nRest) + 500), Int32(nRest));
    EXPECT_EQ(text(aData), aContents.substr(aContents.size() - nRest));
    // At the end, reading gives 0 and an empty sequence, not an exception; a negative count, tried
    // last, does throw.
    EXPECT_EQ(xStream->readBytes(aData, 10), 0);
    EXPECT_TRUE(aData.empty());
    EXPECT_EQ(xStream->readSomeBytes(aData, 10), 0);
    EXPECT_EQ(xStream->available(), 0);
    EXPECT_THROW(xStream->readBytes(aData, -1), io::IOException);
}

TEST(FileInStream, TellsWhyItCouldNotOpen)
{
    TempTree tree;
    // The constructor does not throw for a missing file; the reason waits in getError, and only a
    // read attempt throws.
    const Reference<FileInStream> xMissing(new FileInStream(tree.path("missing")));
    EXPECT_FALSE(xMissing->isOpen());
    EXPECT_EQ(xMissing->getError(), ENOENT);
    EXPECT_THROW(xMissing->readLine(), io::NotConnectedException);
    // Opening a folder read-only succeeds at system level, so EISDIR needs a check of its own.
    const Reference<FileInStream> xFolder(new FileInStream(tree.makeDir("folder")));
    EXPECT_FALSE(xFolder->isOpen());
    EXPECT_EQ(xFolder->getError(), EISDIR);
    if (::geteuid() != 0) { // root may read anything
        const std::string aSecret = tree.writeFile("secret", "x");
        ASSERT_EQ(::chmod(aSecret.c_str(), 0), 0);
        const Reference<FileInStream> xSecret(new FileInStream(aSecret));
        EXPECT_FALSE(xSecret->isOpen());
        EXPECT_EQ(xSecret->getError(), EACCES);
    }
}

TEST(FileInStream, PipeWithoutWriterDoesNotStall)
{
    TempTree tree;
    ASSERT_EQ(::mkfifo(tree.path("pipe").c_str(), 0600), 0);
    // A blocking open of a pipe for reading waits until a writer appears, which would hang the
    // test here. Without a writer the read then finds the end at once.
    const Reference<FileInStream> xStream = openStream(tree.path("pipe"));
    EXPECT_TRUE(xStream->readLine().empty());
}

TEST(FileInStream, ClosedStreamRefusesReads)
{
    TempTree tree;
    const Reference<FileInStream> xStream = openStream(tree.writeFile("f", "data\n"));
    // Both references lead to the object behind xStream, so closing through one interface must be
    // noticed through the others.
    const Reference<io::XInputStream> xInput(xStream.get());
    const Reference<XLineInputStream> xLines(xInput, Query);
    ASSERT_TRUE(xLines.is());
    xInput->closeInput();
    EXPECT_FALSE(xStream->isOpen());
    // Closing twice is allowed and must not throw.
    xInput->closeInput();
    EXPECT_THROW(xLines->readLine(), io::NotConnectedException);
    Sequence<Int8> aData;
    EXPECT_THROW(xInput->readBytes(aData, 1), io::NotConnectedException);
    EXPECT_THROW(xInput->available(), io::NotConnectedException);
}

} // namespace
