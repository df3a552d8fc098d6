#pragma once

#include <string>

#include "InteractionHandler.hpp"
#include "Output.hpp"
#include "TaskEnvironment.hpp"
#include <com/kel/vona/ucb.hpp>

namespace vdesk {

// A target as the user named it and as the provider knows it.
struct Target {
    std::string aShown; // absolute path in local bytes, for messages
    vona::String aPath; // absolute, normalised
    vona::String aURL; // "file://" + path
    bool bFolder = false; // named with a trailing slash: only a folder will do
};

// The client's connection to the provider: the service manager booted from
// the registry, the provider root, and the task environment every task runs in.
class Session {
public:
    Session(Output& rOutput, const std::string& rAnswer);

    Output& output() { return m_rOutput; }
    vona::Reference<vona::lang::XMultiServiceFactory> serviceManager() const
    {
        return m_xServiceManager;
    }

    Target target(const std::string& rArgument) const;
    // Whether a TARGET is given as a file URI rather than a path.
    static bool isUri(const std::string& rArgument);
    Target target(const vona::String& rURL) const;
    // The target of a path that the provider already speaks of.
    Target pathTarget(const vona::String& rPath) const;
    // The content, or an empty reference when nothing exists there.
    vona::Reference<vona::ucb::XContent> content(const Target& rTarget);
    // The content, or a Failure naming the target and why it is not there
    // (or, named as a folder, why it is not one).
    vona::Reference<vona::ucb::XContent> require(const Target& rTarget);
    // Whether the content is a folder or leads to one (a link, say).
    bool isFolder(const vona::Reference<vona::ucb::XContent>& xContent);
    // Why the provider found nothing at the target, as the system tells it:
    // "no such file or directory", "permission denied", "file name too long".
    static std::string absenceCause(const Target& rTarget);
    // The invisible top node of the desktop tree.
    vona::Reference<vona::ucb::XContent> topNode();
    // Another provider's content, through the content broker.
    vona::Reference<vona::ucb::XContent> brokerContent(const vona::String& rURL);

    // Failures that follow from one the command reports itself go unshown.
    void silenceWhile(std::function<bool()> fSilent)
    {
        m_xHandler->silenceWhile(std::move(fSilent));
    }

    // A question of the client's own: true when the user (or --answer) approved.
    bool confirm(const std::string& rQuestion) { return m_xHandler->confirm(rQuestion); }
    // Where long work that runs outside a task shows its progress.
    vona::Reference<vona::task::XProgressHandler> progressHandler() const
    {
        return vona::Reference<vona::task::XProgressHandler>(m_xEnvironment.get());
    }

    // The cause to name should the next command this thread runs be refused
    // without one.
    void explainRefusal(const std::string& rReason);

    // Runs a command on this thread; verb and target name the work in
    // interaction messages. Returns the task's final status. With
    // bAbortOnInterrupt, Ctrl-C aborts the task (see InterruptAbort).
    vona::ucb::ContentTaskStatus execute(const vona::Reference<vona::ucb::XContent>& xContent,
        const char* pCommand, const vona::Any& rArgument, const std::string& rVerb,
        const std::string& rShown,
        const vona::Reference<vona::ucb::XResultAcceptor>& xAcceptor = {},
        bool bAbortOnInterrupt = false);

    vona::Sequence<vona::ucb::PropertyValueInfo> getProperties(
        const vona::Reference<vona::ucb::XContent>& xContent,
        const vona::Sequence<vona::String>& rNames);
    // The same for a request made already (names, or the handles they stand for).
    vona::Sequence<vona::ucb::PropertyValueInfo> getProperties(
        const vona::Reference<vona::ucb::XContent>& xContent,
        const vona::Sequence<vona::beans::PropertyValue>& rRequest);
    vona::Sequence<vona::ucb::PropertyValueInfo> setProperties(
        const vona::Reference<vona::ucb::XContent>& xContent,
        const vona::Sequence<vona::beans::PropertyValue>& rValues, const std::string& rShown);

    // The last line of every command that ran a task.
    void reportStatus(vona::ucb::ContentTaskStatus eStatus);

    // The end of a command that only read: standard output is closed (a
    // Failure when it did not get everything) and the process ends with
    // nExit, leaving the contents as they are. Returns nExit only in builds
    // that check for leaks.
    int endOfReading(int nExit);
    // Keeps a content alive until the session ends (in place of the one kept
    // before): a listed folder holds its children, and letting it go when its
    // listing is printed would tear them all down, which endOfReading spares.
    void keepUntilEnd(const vona::Reference<vona::ucb::XContent>& xContent) { m_xKept = xContent; }

private:
    vona::Sequence<vona::ucb::PropertyValueInfo> runPropertyTask(
        const vona::Reference<vona::ucb::XContent>& xContent, vona::ucb::PropertyTaskType eType,
        const vona::Sequence<vona::beans::PropertyValue>& rValues);

    Output& m_rOutput;
    vona::Reference<vona::lang::XMultiServiceFactory> m_xServiceManager;
    vona::Reference<vona::ucb::XContentProvider> m_xProvider;
    vona::Reference<vona::ucb::XContentIdentifierFactory> m_xIdentifiers;
    vona::Reference<InteractionHandler> m_xHandler;
    vona::Reference<TaskEnvironment> m_xEnvironment;
    vona::Reference<vona::ucb::XContent> m_xKept;
};

} // namespace vdesk
