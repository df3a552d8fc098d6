// The file kind: moves a file's bytes to a client's sink and from its source.
#include "kinds/DesktopFileContent.hpp"

#include "component/ProviderContext.hpp"
#include "content/DesktopHandles.hpp"
#include "content/DesktopKindLists.hpp"
#include "interaction/InteractionContinuation.hpp"
#include "kinds/DesktopNewChild.hpp"
#include "kinds/DesktopTransferWatch.hpp"
#include "tasks/DesktopCommandTask.hpp"

#include <filehelper/FileInStream.hpp>
#include <filehelper/FileOutStream.hpp>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace com::kel::vona::hierarchy {

namespace {

const std::string aFileKind = "file";

// A data pump through the three interfaces it is used by; empty when there is
// no pump or it lacks one of them.
struct Pump {
    Reference<io::XActiveDataSource> xSource;
    Reference<io::XActiveDataSink> xSink;
    Reference<io::XActiveDataControl> xControl;

    bool is() const { return xSource.is() && xSink.is() && xControl.is(); }
};

Pump createPump()
{
    Pump aPump;
    const Reference<lang::XMultiServiceFactory> xFactory = ProviderContext::getServiceFactory();
    if (!xFactory.is())
        return aPump;
    aPump.xSource = Reference<io::XActiveDataSource>(
        xFactory->createInstance(u"com.kel.vona.io.Pump"), Query);
    aPump.xSink = Reference<io::XActiveDataSink>(aPump.xSource, Query);
    aPump.xControl = Reference<io::XActiveDataControl>(aPump.xSource, Query);
    return aPump;
}

// The one report of a transfer that cannot be set up; the task ends aborted.
void failTransfer(
    Int32 nError, DesktopCommandTask* pTask, const std::function<void()>& rOnFailure = {})
{
    DesktopContent::handleIOError(nError, nAbortFlag, Reference<ucb::XCommandTask>(pTask));
    pTask->abort();
    if (rOnFailure)
        rOnFailure();
}

// Takes back the file an insert created when its data could not be written:
// only while the path still names that very file, and it is still empty, so
// that nothing another writer put there meanwhile is lost.
std::function<void()> removalOfCreated(const std::string& rSystemPath, const struct stat& rMade)
{
    return [rSystemPath, nDevice = rMade.st_dev, nInode = rMade.st_ino] {
        struct stat aNow;
        if (::lstat(rSystemPath.c_str(), &aNow) == 0 && aNow.st_dev == nDevice
            && aNow.st_ino == nInode && S_ISREG(aNow.st_mode) && aNow.st_size == 0)
            ::unlink(rSystemPath.c_str());
    };
}

} // namespace

DesktopFileContent::DesktopFileContent(const SharedPath& rPath,
    const Reference<XUnxDesktopConnector>& xConnector, const struct stat& rStat,
    FirstTexts&& rTexts)
    : DesktopContent(rPath, xConnector, rStat, std::move(rTexts))
{
}

DesktopFileContent::~DesktopFileContent() = default;

void DesktopFileContent::initStatics()
{
    DesktopContent::initStatics();
    DesktopKindLists::registerOnce(
        aFileKind, "base", {}, { nCmdOpen, nCmdUpdate, nCmdSynchronize });
}

const Sequence<ucb::CommandInfo>& DesktopFileContent::getCommandList() const
{
    initStatics();
    return ProviderContext::getStaticCommandInfoList(aFileKind);
}

const Sequence<beans::Property>& DesktopFileContent::getPropertyList() const
{
    initStatics();
    return ProviderContext::getStaticPropertyList(aFileKind);
}

void DesktopFileContent::doDispose() { }

void DesktopFileContent::updateMembers() { DesktopContent::updateMembers(); }

DesktopContent::propState DesktopFileContent::setProperty(
    Int32 nHandle, const Any& rValue, DesktopPropertyTask* pTask)
{
    return DesktopContent::setProperty(nHandle, rValue, pTask);
}

DesktopContent::propState DesktopFileContent::getProperty(
    Int32 nHandle, Any& rValue, DesktopPropertyTask* pTask)
{
    return DesktopContent::getProperty(nHandle, rValue, pTask);
}

void DesktopFileContent::executeCommand(const ucb::Command& rCommand, DesktopCommandTask* pTask)
{
    switch (rCommand.Handle) {
    case nCmdOpen:
    case nCmdUpdate:
    case nCmdSynchronize:
        commandOpen(rCommand, pTask);
        break;
    case nCmdInsert:
        insertAsChild(rCommand, pTask);
        break;
    default:
        DesktopContent::executeCommand(rCommand, pTask);
    }
}

void DesktopFileContent::insertAsChild(const ucb::Command& rCommand, DesktopCommandTask* pTask)
{
    keepCreateError(0); // only a failure of this insert is reported
    if (getIdentifier().is())
        return commandInsert(rCommand, pTask);
    if (const ContentEntry aParent = getParent(); aParent.is())
        aParent.pContent->materializeChild(this);
    if (getIdentifier().is())
        return commandInsert(rCommand, pTask, removalOfCreated(getSystemPath(), getStat()));
    if (const Int32 nError = createError(); nError != 0)
        handleIOError(nError, nAbortFlag, Reference<ucb::XCommandTask>(pTask));
    pTask->abort();
}

void DesktopFileContent::commandOpen(const ucb::Command& rCommand, DesktopCommandTask* pTask)
{
    Guard aGuard(m_aMutex);
    if (rCommand.Argument.getValueTypeName() != u"com.kel.vona.ucb.OpenCommandArgument") {
        pTask->abort();
        throw lang::IllegalArgumentException();
    }
    const auto aArgument = rCommand.Argument.get<ucb::OpenCommandArgument>();
    auto* pFile = new FileInStream(getSystemPath());
    const Reference<io::XInputStream> xFile(pFile);
    if (!pFile->isOpen())
        return failTransfer(pFile->getError(), pTask);

    // A sink that reads for itself gets the stream; the task does not wait for it.
    const Reference<io::XActiveDataSink> xSink(aArgument.Sink, Query);
    if (xSink.is()) {
        xSink->setInputStream(xFile);
        const Reference<io::XActiveDataControl> xControl(aArgument.Sink, Query);
        if (xControl.is())
            xControl->start();
        return;
    }
    const Reference<io::XOutputStream> xOutput(aArgument.Sink, Query);
    if (!xOutput.is())
        return;
    const Pump aPump = createPump();
    if (!aPump.is())
        return failTransfer(ENOENT, pTask);
    aPump.xSource->setOutputStream(xOutput);
    aPump.xSink->setInputStream(xFile);
    DesktopTransferWatch::watch(aPump.xControl, pTask);
    pTask->waitOn(aPump.xControl);
    aPump.xControl->start();
}

void DesktopFileContent::commandInsert(const ucb::Command& rCommand, DesktopCommandTask* pTask,
    const std::function<void()>& rOnFailure)
{
    Guard aGuard(m_aMutex);
    // The argument is checked before the file is touched: a bad request never
    // changes an existing file.
    Reference<io::XActiveDataSource> xSource;
    Reference<io::XInputStream> xInput;
    const String aType = rCommand.Argument.getValueTypeName();
    if (aType == u"com.kel.vona.io.XActiveDataSource")
        rCommand.Argument.get(xSource);
    else if (aType == u"com.kel.vona.io.XInputStream")
        rCommand.Argument.get(xInput);
    if (!xSource.is() && !xInput.is()) {
        pTask->abort();
        if (rOnFailure)
            rOnFailure();
        throw lang::IllegalArgumentException();
    }
    // The stream writes beside the file and replaces it only when closed
    // complete, so a source that fails part way leaves the old contents.
    auto* pFile = new FileOutStream(getSystemPath());
    const Reference<io::XOutputStream> xFile(pFile);
    if (!pFile->isOpen())
        return failTransfer(pFile->getError(), pTask, rOnFailure);

    if (xSource.is()) {
        xSource->setOutputStream(xFile);
        const Reference<io::XActiveDataControl> xControl(xSource, Query);
        if (xControl.is())
            xControl->start();
        return;
    }
    const Pump aPump = createPump();
    if (!aPump.is())
        return failTransfer(ENOENT, pTask, rOnFailure);
    aPump.xSource->setOutputStream(xFile);
    aPump.xSink->setInputStream(xInput);
    DesktopTransferWatch::watch(aPump.xControl, pTask, rOnFailure,
        [xFile, pFile] { return xFile.is() ? pFile->getError() : 0; });
    pTask->waitOn(aPump.xControl);
    aPump.xControl->start();
}

bool DesktopFileContent::createAsChild(const String& rParentPath)
{
    const auto fMake = [](const std::string& rPath) {
        // Exclusive: an existing file (or a link planted in its place) is never
        // emptied or taken over. Documents are not programs: no execute bits.
        const int nFd
            = ::open(rPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (nFd < 0)
            return errno;
        ::close(nFd);
        return 0;
    };
    const Int32 nError = DesktopNewChild::createOnDisk(*this, rParentPath, fMake);
    keepCreateError(nError);
    return nError == 0;
}

} // namespace com::kel::vona::hierarchy
