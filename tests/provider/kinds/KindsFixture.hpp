#pragma once

// What the suites of the content kinds share: the provider fixture with the
// framework's own services (the data pump among them), and the client side of
// commands: result acceptors, sinks, sources and streams that record what
// they were given.

#include "component/SuperRootContent.hpp"
#include "content/DesktopContent.hpp"
#include "kinds/DesktopFileContent.hpp"
#include "kinds/DesktopFolderContent.hpp"

#include "support/EventRecorder.hpp"
#include "support/ProviderFixture.hpp"
#include "support/ScriptedEnvironment.hpp"
#include "tasks/DesktopCommandTask.hpp"

#include <com/kel/vona/io.hpp>
#include <com/kel/vona/plixo.hpp>
#include <com/kel/vona/task.hpp>
#include <vona/Mutex.hpp>
#include <vona/Strings.hpp>
#include <vona/WeakObject.hpp>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace com::kel::vona::test {

using hierarchy::DesktopContent;
using hierarchy::DesktopFileContent;
using hierarchy::DesktopFolderContent;
using hierarchy::SuperRootContent;

// Takes what a command delivers, piece by piece or at once as it was asked.
class ResultCollector : public WeakObject, public ucb::XResultAcceptor {
public:
    explicit ResultCollector(bool bPartial = false)
        : m_bPartial(bPartial)
    {
    }
    VONA_FORWARD_REFCOUNT(WeakObject)
    Any queryInterface(const Type& rType) override
    {
        Any aAnswer = queryInterfaces(rType, static_cast<ucb::XResultAcceptor*>(this),
            static_cast<lang::XEventListener*>(this));
        return aAnswer.hasValue() ? aAnswer : WeakObject::queryInterface(rType);
    }
    bool usePartialResultChannel() override
    {
        m_aCalls.push_back("usePartialResultChannel");
        return m_bPartial;
    }
    void partialResult(const Any& rResult) override
    {
        m_aCalls.push_back("partialResult");
        m_aContents.push_back(rResult.get<Reference<ucb::XContent>>());
    }
    void completeResult(const Any& rResult) override
    {
        m_aCalls.push_back("completeResult");
        for (const auto& xContent : rResult.get<Sequence<Reference<ucb::XContent>>>())
            m_aContents.push_back(xContent);
    }
    void disposing(const lang::EventObject&) override { }

    std::vector<std::string> m_aCalls;
    std::vector<Reference<ucb::XContent>> m_aContents;

private:
    bool m_bPartial;
};

// The bytes of a stream as far as it was read, and how it ended.
inline std::string readAll(const Reference<io::XInputStream>& xInput)
{
    std::string aData;
    Sequence<Int8> aChunk;
    while (Int32 nRead = xInput->readBytes(aChunk, 65536))
        aData.append(reinterpret_cast<const char*>(aChunk.getConstArray()), nRead);
    return aData;
}

// A sink that reads for itself: keeps the stream it was given and whether it was started.
class ReadingSink : public WeakObject, public io::XActiveDataSink, public io::XActiveDataControl {
public:
    VONA_FORWARD_REFCOUNT(WeakObject)
    Any queryInterface(const Type& rType) override
    {
        Any aAnswer = queryInterfaces(rType, static_cast<io::XActiveDataSink*>(this),
            static_cast<io::XActiveDataControl*>(this));
        return aAnswer.hasValue() ? aAnswer : WeakObject::queryInterface(rType);
    }
    void setInputStream(const Reference<io::XInputStream>& xStream) override
    {
        m_xStream = xStream;
    }
    Reference<io::XInputStream> getInputStream() override { return m_xStream; }
    void addListener(const Reference<io::XStreamListener>&) override { }
    void removeListener(const Reference<io::XStreamListener>&) override { }
    void start() override { m_bStarted = true; }
    void terminate() override { }

    Reference<io::XInputStream> m_xStream;
    bool m_bStarted = false;
};

// An output stream that counts what it receives and checks it against the
// pattern of patternWord, so that large files are never held in memory.
class CountingOutput : public WeakObject, public io::XOutputStream {
public:
    // The pattern: every aligned 8-byte word holds its own offset.
    static std::uint64_t patternWord(std::uint64_t nOffset) { return nOffset & ~std::uint64_t(7); }
    static unsigned char patternByte(std::uint64_t nOffset)
    {
        return static_cast<unsigned char>(patternWord(nOffset) >> (8 * (nOffset & 7)));
    }

    VONA_FORWARD_REFCOUNT(WeakObject)
    Any queryInterface(const Type& rType) override
    {
        Any aAnswer = queryInterfaces(rType, static_cast<io::XOutputStream*>(this));
        return aAnswer.hasValue() ? aAnswer : WeakObject::queryInterface(rType);
    }
    void writeBytes(const Sequence<Int8>& rData) override
    {
        const auto* pData = reinterpret_cast<const unsigned char*>(rData.getConstArray());
        const auto nLength = static_cast<std::uint64_t>(rData.getLength());
        for (std::uint64_t i = 0; i < nLength && m_bIntact;) {
            const std::uint64_t nOffset = m_nBytes + i;
            std::uint64_t nWord;
            if ((nOffset & 7) == 0 && nLength - i >= 8) {
                std::memcpy(&nWord, pData + i, 8);
                m_bIntact = nWord == patternWord(nOffset);
                i += 8;
            } else {
                m_bIntact = pData[i] == patternByte(nOffset);
                ++i;
            }
        }
        m_nBytes += nLength;
    }
    void flush() override { }
    void closeOutput() override { m_bClosed = true; }

    std::uint64_t m_nBytes = 0;
    bool m_bIntact = true;
    bool m_bClosed = false;
};

// An input stream of given bytes that fails after nFailAfter bytes when asked to.
class BytesInput : public WeakObject, public io::XInputStream {
public:
    explicit BytesInput(std::string aData, std::size_t nFailAfter = std::string::npos)
        : m_aData(std::move(aData))
        , m_nFailAfter(nFailAfter)
    {
    }
    VONA_FORWARD_REFCOUNT(WeakObject)
    Any queryInterface(const Type& rType) override
    {
        Any aAnswer = queryInterfaces(rType, static_cast<io::XInputStream*>(this));
        return aAnswer.hasValue() ? aAnswer : WeakObject::queryInterface(rType);
    }
    Int32 readBytes(Sequence<Int8>& rData, Int32 nBytesToRead) override
    {
        if (m_nPosition >= m_nFailAfter)
            throw io::IOException(u"the source broke off");
        const std::size_t nEnd
            = std::min({ m_aData.size(), m_nPosition + nBytesToRead, m_nFailAfter });
        const auto nCount = static_cast<Int32>(nEnd - m_nPosition);
        rData = Sequence<Int8>(reinterpret_cast<const Int8*>(m_aData.data() + m_nPosition), nCount);
        m_nPosition = nEnd;
        return nCount;
    }
    Int32 readSomeBytes(Sequence<Int8>& rData, Int32 nMax) override
    {
        return readBytes(rData, nMax);
    }
    void skipBytes(Int32 nCount) override { m_nPosition += nCount; }
    Int32 available() override { return static_cast<Int32>(m_aData.size() - m_nPosition); }
    void closeInput() override { }

private:
    std::string m_aData;
    std::size_t m_nFailAfter;
    std::size_t m_nPosition = 0;
};

// A source that writes its bytes into the stream it is given as soon as it is started.
class WritingSource : public WeakObject,
                      public io::XActiveDataSource,
                      public io::XActiveDataControl {
public:
    explicit WritingSource(std::string aData)
        : m_aData(std::move(aData))
    {
    }
    VONA_FORWARD_REFCOUNT(WeakObject)
    Any queryInterface(const Type& rType) override
    {
        Any aAnswer = queryInterfaces(rType, static_cast<io::XActiveDataSource*>(this),
            static_cast<io::XActiveDataControl*>(this));
        return aAnswer.hasValue() ? aAnswer : WeakObject::queryInterface(rType);
    }
    void setOutputStream(const Reference<io::XOutputStream>& xStream) override
    {
        m_xStream = xStream;
    }
    Reference<io::XOutputStream> getOutputStream() override { return m_xStream; }
    void addListener(const Reference<io::XStreamListener>&) override { }
    void removeListener(const Reference<io::XStreamListener>&) override { }
    void start() override
    {
        m_xStream->writeBytes(Sequence<Int8>(
            reinterpret_cast<const Int8*>(m_aData.data()), static_cast<Int32>(m_aData.size())));
        m_xStream->closeOutput();
    }
    void terminate() override { }

private:
    std::string m_aData;
    Reference<io::XOutputStream> m_xStream;
};

// Records the contents it is asked about and matches none of them.
class RecordingMatcher : public WeakObject, public ucb::XSearchCriteriaMatcher {
public:
    VONA_FORWARD_REFCOUNT(WeakObject)
    Any queryInterface(const Type& rType) override
    {
        Any aAnswer = queryInterfaces(rType, static_cast<ucb::XSearchCriteriaMatcher*>(this));
        return aAnswer.hasValue() ? aAnswer : WeakObject::queryInterface(rType);
    }
    // A deep search asks from several threads at once.
    bool matches(const Reference<ucb::XPropertyTaskProcessor>& xContent,
        const Reference<ucb::XContentTaskEnvironment>&) override
    {
        const Reference<ucb::XContent> xAsked(xContent, Query);
        const std::string aUrl = toUtf8(xAsked->getIdentifier()->getContentIdentifier());
        Guard aGuard(m_aMutex);
        m_aAsked.push_back(aUrl);
        return m_fMatch && m_fMatch(aUrl);
    }

    std::function<bool(const std::string&)> m_fMatch; // by URL; none: nothing matches
    Mutex m_aMutex;
    std::vector<std::string> m_aAsked;
};

class KindsTest : public ProviderFixture {
protected:
    KindsTest()
        : ProviderFixture(Services::Framework)
    {
    }

    static std::string url(const std::string& rPath) { return "file://" + rPath; }

    // Past the status refresh interval, so that the next update looks at the disk.
    static void letTimePass() { g_nNow += 10; }

    DesktopFolderContent* folder(const DesktopContent::ContentEntry& rEntry)
    {
        auto* pFolder = dynamic_cast<DesktopFolderContent*>(rEntry.pContent);
        EXPECT_NE(pFolder, nullptr);
        return pFolder;
    }

    static Any openArgument(Int32 nMode, WeakObject* pSink = nullptr)
    {
        ucb::OpenCommandArgument aArgument;
        aArgument.Mode = nMode;
        aArgument.Sink = static_cast<lang::XInterface*>(pSink);
        return Any(aArgument);
    }

    // The names of what an open of the folder with the mode delivers, sorted.
    std::vector<std::string> listed(DesktopContent* pFolder, Int32 nMode)
    {
        Reference<ResultCollector> xCollector = new ResultCollector;
        run(pFolder, 1, openArgument(nMode), {}, xCollector.get());
        std::vector<std::string> aNames;
        for (const auto& xContent : xCollector->m_aContents) {
            const std::string aId = toUtf8(xContent->getIdentifier()->getContentIdentifier());
            aNames.push_back(aId.substr(aId.rfind('/') + 1));
        }
        std::sort(aNames.begin(), aNames.end());
        return aNames;
    }

    // Runs the search from the origin, including it, and gives the names of
    // the contents the matcher was asked about, sorted.
    static std::vector<std::string> searchedNames(DesktopContent* pOrigin,
        plixo::SearchRecursion eRecursion, bool bFollowIndirections = false)
    {
        plixo::SearchInfo aInfo;
        aInfo.Recursion = eRecursion;
        aInfo.IncludeBase = true;
        aInfo.FollowIndirections = bFollowIndirections;
        Reference<RecordingMatcher> xMatcher = new RecordingMatcher;
        Reference<ucb::XCommandTask> xTask(
            new hierarchy::DesktopCommandTask({}, {}, ucb::Command(), pOrigin));
        pOrigin->commandSearch(aInfo, pOrigin, xMatcher.get(),
            static_cast<hierarchy::DesktopCommandTask*>(xTask.get()));
        std::vector<std::string> aNames;
        for (const std::string& rUrl : xMatcher->m_aAsked)
            aNames.push_back(rUrl.substr(rUrl.rfind('/') + 1));
        std::sort(aNames.begin(), aNames.end());
        return aNames;
    }

    static void setModified(const std::string& rPath, std::time_t nSeconds)
    {
        struct timeval aTimes[2] = { { nSeconds, 0 }, { nSeconds, 0 } };
        ASSERT_EQ(::lutimes(rPath.c_str(), aTimes), 0) << rPath;
    }

    static bool exists(const std::string& rPath)
    {
        struct stat aStat { };
        return ::lstat(rPath.c_str(), &aStat) == 0;
    }

    // A directory changed on disk gets a modification time of its own, so that
    // a change within the same second is not hidden from the folder.
    void changed(const std::string& rDir) { setModified(rDir, ++m_nStamp); }

    std::time_t m_nStamp = 100000;
};

} // namespace com::kel::vona::test
