// The client's output: text lines and JSON objects, buffered.
#include "Output.hpp"

#include <unistd.h>

#include <cerrno>

#include "Failure.hpp"
#include "Text.hpp"
#include <vona/Errno.hpp>

namespace vdesk {

JsonRecord::JsonRecord(const char* pKind)
{
    // Room for a listing's entry: its text grows without moving.
    m_aText.reserve(320);
    m_aText += "{\"kind\":";
    appendJsonString(m_aText, std::string_view(pKind));
}

// Field names are plain identifiers of ours: nothing to escape.
void JsonRecord::name(const char* pName)
{
    m_aText += ",\"";
    m_aText += pName;
    m_aText += "\":";
}

JsonRecord& JsonRecord::raw(const char* pName, const std::string& rJson)
{
    name(pName);
    m_aText += rJson;
    return *this;
}

JsonRecord& JsonRecord::text(const char* pName, const vona::String& rValue)
{
    name(pName);
    appendJsonString(m_aText, rValue);
    return *this;
}

JsonRecord& JsonRecord::textOrNull(const char* pName, const vona::String& rValue)
{
    return raw(pName, rValue.empty() ? "null" : jsonString(rValue));
}

JsonRecord& JsonRecord::flag(const char* pName, bool bValue)
{
    name(pName);
    m_aText += bValue ? "true" : "false";
    return *this;
}

JsonRecord& JsonRecord::number(const char* pName, long long nValue)
{
    return raw(pName, std::to_string(nValue));
}

std::string_view JsonRecord::open() const { return m_aText; }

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

void Output::line(const std::string& rText)
{
    std::lock_guard aGuard(m_aMutex);
    std::fwrite(rText.data(), 1, rText.size(), stdout);
    std::fputc('\n', stdout);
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
