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
        return rEntry.isLink() ? "link" : "url";
    return rEntry.bFolder ? "folder" : "file";
}

std::string sizeText(const Entry& rEntry, bool bHuman)
{
    if (!rEntry.nSize)
        return "-";
    if (!bHuman || *rEntry.nSize < 1024)
        return std::to_string(*rEntry.nSize);
    static const char* const aUnits[] = { "KiB", "MiB", "GiB", "TiB", "PiB", "EiB" };
    double fSize = double(*rEntry.nSize);
    std::size_t nUnit = 0;
    for (fSize /= 1024; fSize >= 1024 && nUnit + 1 < std::size(aUnits); ++nUnit)
        fSize /= 1024;
    char aText[32];
    std::snprintf(aText, sizeof aText, "%.1f %s", fSize, aUnits[nUnit]);
    return aText;
}

} // namespace

Entry readEntry(Session& rSession, const Reference<ucb::XContent>& xContent)
{
    Entry aEntry;
    aEntry.aURL = urlOf(Reference<lang::XInterface>(xContent, Query));
    aEntry.aMimeType = xContent->getContentType();
    static const Sequence<String> aNames { u"Title", u"IsFolder", u"IsDocument", u"DateModified",
        u"IsReadonly", u"IsHidden", u"targetURL", u"Size" };
    for (const auto& rValue : rSession.getProperties(xContent, aNames)) {
        if (rValue.ValueState != ucb::PropertyValueState::PROCESSED)
            continue;
        Int64 nSize = 0;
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
        else if (rValue.Name == u"Size" && rValue.Value.get(nSize))
            aEntry.nSize = nSize;
    }
    return aEntry;
}

void printEntry(Output& rOutput, const Entry& rEntry, const ListStyle& rStyle, int nIndent)
{
    if (rOutput.json()) {
        JsonRecord aRecord("entry");
        aRecord.raw("url", jsonString(shownUrl(rEntry.aURL)))
            .text("title", rEntry.aTitle)
            .flag("folder", rEntry.bFolder)
            .flag("document", rEntry.bDocument)
            .text("mimetype", rEntry.aMimeType)
            .raw("size", rEntry.nSize ? std::to_string(*rEntry.nSize) : "null")
            .raw("modified", jsonValue(rEntry.aModified))
            .flag("readonly", rEntry.bReadonly)
            .flag("hidden", rEntry.bHidden);
        if (!rEntry.aTarget.empty())
            aRecord.raw("target", jsonString(shownUrl(rEntry.aTarget)));
        if (nIndent > 0)
            aRecord.number("depth", nIndent);
        rOutput.record(aRecord);
        return;
    }
    std::string aLine(std::size_t(nIndent) * 2, ' ');
    if (!rStyle.bLong) {
        rOutput.line(aLine + shownName(toLocal(nameOf(rEntry.aURL))));
        return;
    }
    char aColumns[200];
    std::snprintf(aColumns, sizeof aColumns, "%-6s %-28s %10s %-25s %c%c ", kindOf(rEntry),
        toLocal(rEntry.aMimeType).c_str(), sizeText(rEntry, rStyle.bHumanSizes).c_str(),
        textValue(rEntry.aModified).c_str(), rEntry.bReadonly ? 'r' : '-',
        rEntry.bHidden ? 'h' : '-');
    aLine += aColumns + shownName(toLocal(rEntry.aTitle));
    if (rStyle.bUrl)
        aLine += "  " + shownUrl(rEntry.aURL);
    if (!rEntry.aTarget.empty())
        aLine += " -> " + shownUrl(rEntry.aTarget);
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

Reference<ucb::XContent> followLinks(
    Session& rSession, Target& rTarget, Reference<ucb::XContent> xContent)
{
    // As the system's own limit on links in a path.
    constexpr int MAX_LINKS = 40;
    std::string aNamed = rTarget.aShown;
    for (int nLinks = 0;; ++nLinks) {
        Entry aEntry = readEntry(rSession, xContent);
        if (!aEntry.isLink())
            return xContent;
        if (nLinks == MAX_LINKS)
            throw Failure(EXIT_NOT_DONE, aNamed + ": too many levels of symbolic links");
        rTarget = rSession.target(aEntry.aTarget);
        xContent = rSession.content(rTarget);
        if (!xContent.is())
            throw Failure(EXIT_NOT_DONE, aNamed + ": no such file or directory");
    }
}

int finish(Session& rSession, ucb::ContentTaskStatus eStatus)
{
    rSession.reportStatus(eStatus);
    return eStatus == ucb::ContentTaskStatus::DONE ? 0 : EXIT_NOT_DONE;
}

} // namespace vdesk
