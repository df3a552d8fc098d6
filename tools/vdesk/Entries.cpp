// What a listing shows of one content, read with one property task.
#include "Entries.hpp"

#include "ChildCollector.hpp"
#include "EventPrinter.hpp"
#include "Failure.hpp"
#include "Text.hpp"
#include "Values.hpp"

namespace vdesk {

using namespace com::kel::vona;

namespace {

const char* kindOf(const Entry& rEntry)
{
    if (!rEntry.aTarget.empty())
        return rEntry.aMimeType == u"inode/symlink" ? "link" : "url";
    return rEntry.bFolder ? "folder" : "file";
}

} // namespace

Entry readEntry(Session& rSession, const Reference<ucb::XContent>& xContent)
{
    Entry aEntry;
    aEntry.aURL = urlOf(Reference<lang::XInterface>(xContent, Query));
    aEntry.aMimeType = xContent->getContentType();
    static const Sequence<String> aNames { u"Title", u"IsFolder", u"IsDocument", u"DateModified",
        u"IsReadonly", u"IsHidden", u"targetURL" };
    for (const auto& rValue : rSession.getProperties(xContent, aNames)) {
        if (rValue.ValueState != ucb::PropertyValueState::PROCESSED)
            continue;
        if (rValue.Name == u"Title")
            rValue.Value.get(aEntry.aTitle);
        else if (rValue.Name == u"IsFolder")
            rValue.Value.get(aEntry.bFolder);
        else if (rValue.Name == u"IsDocument")
            rValue.Value.get(aEntry.bDocument);
        else if (rValue.Name == u"DateModified")
            aEntry.aModified = rValue.Value;
        else if (rValue.Name == u"IsReadonly")
            rValue.Value.get(aEntry.bReadonly);
        else if (rValue.Name == u"IsHidden")
            rValue.Value.get(aEntry.bHidden);
        else if (rValue.Name == u"targetURL")
            rValue.Value.get(aEntry.aTarget);
    }
    return aEntry;
}

void printEntry(Output& rOutput, const Entry& rEntry, bool bLong, int nIndent)
{
    if (rOutput.json()) {
        JsonRecord aRecord("entry");
        aRecord.text("url", rEntry.aURL)
            .text("title", rEntry.aTitle)
            .flag("folder", rEntry.bFolder)
            .flag("document", rEntry.bDocument)
            .text("mimetype", rEntry.aMimeType)
            .raw("modified", jsonValue(rEntry.aModified))
            .flag("readonly", rEntry.bReadonly)
            .flag("hidden", rEntry.bHidden);
        if (!rEntry.aTarget.empty())
            aRecord.text("target", rEntry.aTarget);
        if (nIndent > 0)
            aRecord.number("depth", nIndent);
        rOutput.record(aRecord);
        return;
    }
    std::string aLine(std::size_t(nIndent) * 2, ' ');
    if (bLong) {
        char aColumns[160];
        std::snprintf(aColumns, sizeof aColumns, "%-6s %-40s %-19s %c%c ", kindOf(rEntry),
            toLocal(rEntry.aMimeType).c_str(), textValue(rEntry.aModified).c_str(),
            rEntry.bReadonly ? 'r' : '-', rEntry.bHidden ? 'h' : '-');
        aLine += aColumns;
    }
    aLine += toLocal(nameOf(rEntry.aURL));
    if (bLong && !rEntry.aTarget.empty())
        aLine += " -> " + toLocal(rEntry.aTarget);
    rOutput.line(aLine);
}

String nameOf(const String& rURL)
{
    std::size_t nSlash = rURL.rfind(u'/');
    if (nSlash == String::npos)
        return rURL;
    String aName = rURL.substr(nSlash + 1);
    return aName.empty() ? String(u"/") : aName;
}

ucb::ContentTaskStatus forEachChild(Session& rSession, const Reference<ucb::XContent>& xFolder,
    Int32 nMode, const std::string& rShown,
    const std::function<void(const Reference<ucb::XContent>&)>& rCallback)
{
    Reference<ChildCollector> xCollector(new ChildCollector(rCallback));
    ucb::OpenCommandArgument aArgument;
    aArgument.Mode = nMode;
    return rSession.execute(xFolder, "open", Any(aArgument), "open", rShown,
        Reference<ucb::XResultAcceptor>(xCollector.get()));
}

int finish(Session& rSession, ucb::ContentTaskStatus eStatus)
{
    rSession.reportStatus(eStatus);
    return eStatus == ucb::ContentTaskStatus::DONE ? 0 : EXIT_NOT_DONE;
}

} // namespace vdesk
