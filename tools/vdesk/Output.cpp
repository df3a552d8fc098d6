// The client's output: text lines and JSON objects, buffered.
#include "Output.hpp"

#include <unistd.h>

#include <cerrno>

#include "Failure.hpp"
#include "Text.hpp"
#include <vona/Path.hpp>
#include <vona/SystemError.hpp>

namespace vdesk {

JsonRecord::JsonRecord(std::string_view aKind)
    : JsonRecord(m_aOwn, aKind)
{
}

// Kinds and field names are plain identifiers of ours: nothing to escape.
JsonRecord::JsonRecord(std::string& rInto, std::string_view aKind)
    : m_rText(rInto)
    , m_nStart(rInto.size())
{
    m_rText += "{\"kind\":\"";
    m_rText += aKind;
    m_rText += '"';
}

JsonRecord& JsonRecord::raw(std::string_view aName, std::string_view aJson)
{
    field(aName) += aJson;
    return *this;
}

JsonRecord& JsonRecord::text(std::string_view aName, const vona::String& rValue)
{
    appendJsonString(field(aName), rValue);
    return *this;
}

// A shown file URI has nothing to escape: every byte that JSON would escape
// is percent-encoded.
JsonRecord& JsonRecord::url(std::string_view aName, const vona::String& rIdentifier)
{
    std::string& rText = field(aName);
    if (!rIdentifier.starts_with(vona::FILE_SCHEME))
        appendJsonString(rText, std::string_view(shownUrl(rIdentifier)));
    else {
        rText += '"';
        appendShownUrl(rText, rIdentifier);
        rText += '"';
    }
    return *this;
}

JsonRecord& JsonRecord::textOrNull(std::string_view aName, const vona::String& rValue)
{
    return raw(aName, rValue.empty() ? "null" : jsonString(rValue));
}

JsonRecord& JsonRecord::number(std::string_view aName, long long nValue)
{
    return raw(aName, std::to_string(nValue));
}

std::string_view JsonRecord::open() const { return std::string_view(m_rText).substr(m_nStart); }

Output::Output(bool bJson, bool bFlushEachLine)
    : m_bJson(bJson)
    , m_bFlushEachLine(bFlushEachLine || isatty(STDOUT_FILENO))
{
    // glibc takes the size only with a buffer of ours; without one it picks
    // the file's block size, a write for every 4 KiB of a listing.
    static char aBuffer[1 << 16];
    static const bool bBuffered = std::setvbuf(stdout, aBuffer, _IOFBF, sizeof aBuffer) == 0;
    (void)bBuffered;
}

Output::~Output() { flush(); }

void Output::line(std::string_view aText)
{
    std::lock_guard aGuard(m_aMutex);
    std::fwrite(aText.data(), 1, aText.size(), stdout);
    std::fputc(m_cEnd, stdout);
    if (m_bFlushEachLine)
        std::fflush(stdout);
}

void Output::lines(std::string_view aText)
{
    std::lock_guard aGuard(m_aMutex);
    std::fwrite(aText.data(), 1, aText.size(), stdout);
    if (m_bFlushEachLine)
        std::fflush(stdout);
}

void Output::record(const JsonRecord& rRecord)
{
    const std::string_view aText = rRecord.open();
    std::lock_guard aGuard(m_aMutex);
    std::fwrite(aText.data(), 1, aText.size(), stdout);
    std::fputs("}\n", stdout);
    if (m_bFlushEachLine)
        std::fflush(stdout);
}

void Output::flush()
{
    std::lock_guard aGuard(m_aMutex);
    std::fflush(stdout);
}

void Output::close()
{
    std::lock_guard aGuard(m_aMutex);
    errno = 0;
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
        return;
    const int nError = errno != 0 ? errno : EIO;
    throw Failure(EXIT_NOT_DONE, "standard output: " + vona::systemErrorText(nError));
}

void Output::error(const std::string& rMessage)
{
    if (m_bJson) {
        record(JsonRecord("error").raw("message", jsonString(rMessage)));
        flush();
    }
    std::fprintf(stderr, "vdesk: %s\n", rMessage.c_str());
}

} // namespace vdesk
