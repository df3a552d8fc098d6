#pragma once

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>

#include <vona/Types.hpp>

namespace vdesk {

// One JSON object, built field by field; values are written as JSON already.
// Field names are plain identifiers, written as they are.
class JsonRecord {
public:
    // The kind is a plain identifier of ours too.
    explicit JsonRecord(std::string_view aKind);
    // A record written at the end of rInto, which outlives it.
    JsonRecord(std::string& rInto, std::string_view aKind);
    JsonRecord(const JsonRecord&) = delete;
    JsonRecord& operator=(const JsonRecord&) = delete;

    JsonRecord& text(std::string_view aName, const vona::String& rValue);
    JsonRecord& textOrNull(std::string_view aName, const vona::String& rValue);
    JsonRecord& flag(std::string_view aName, bool bValue)
    {
        field(aName) += bValue ? std::string_view("true") : std::string_view("false");
        return *this;
    }
    JsonRecord& number(std::string_view aName, long long nValue);
    JsonRecord& raw(std::string_view aName, std::string_view aJson);
    // A provider identifier as people see it (shownUrl).
    JsonRecord& url(std::string_view aName, const vona::String& rIdentifier);
    // The record without its closing brace.
    std::string_view open() const;
    // Where a field's value is written, after its name. In the header, as
    // every entry of a listing writes a dozen: a literal name's length is
    // then known where it is written, and the three pieces go in at once.
    std::string& field(std::string_view aName)
    {
        const std::size_t nAt = m_rText.size();
        m_rText.resize(nAt + aName.size() + 4);
        char* pOut = m_rText.data() + nAt;
        *pOut++ = ',';
        *pOut++ = '"';
        pOut = std::copy(aName.begin(), aName.end(), pOut);
        *pOut++ = '"';
        *pOut = ':';
        return m_rText;
    }
    // Writes the closing brace.
    void close() { m_rText += '}'; }

private:
    std::string m_aOwn;
    std::string& m_rText;
    std::size_t m_nStart;
};

// Standard output for records: JSON lines with --json, plain lines otherwise.
// Buffered, flushed per line only on a terminal or while watching. Lines may
// come from event threads, so each is written whole under a lock.
class Output {
public:
    Output(bool bJson, bool bFlushEachLine);
    ~Output();

    bool json() const { return m_bJson; }
    // Text lines end with this byte instead of a newline (a zero for -0).
    void endLinesWith(char cEnd) { m_cEnd = cEnd; }
    char lineEnd() const { return m_cEnd; }
    void line(std::string_view aText);
    // Lines that each end with lineEnd() already, written at once.
    void lines(std::string_view aText);
    void record(const JsonRecord& rRecord);
    void flush();
    // Flushes for the last time; output that did not reach its place is a
    // Failure, as with coreutils.
    void close();

    // One clear line on standard error (or an error record with --json).
    void error(const std::string& rMessage);

private:
    bool m_bJson;
    bool m_bFlushEachLine;
    char m_cEnd = '\n';
    std::mutex m_aMutex;
};

} // namespace vdesk
