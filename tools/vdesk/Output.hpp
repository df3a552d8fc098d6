#pragma once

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
    explicit JsonRecord(const char* pKind);
    // A record written at the end of rInto, which outlives it.
    JsonRecord(std::string& rInto, const char* pKind);
    JsonRecord(const JsonRecord&) = delete;
    JsonRecord& operator=(const JsonRecord&) = delete;

    JsonRecord& text(const char* pName, const vona::String& rValue);
    JsonRecord& textOrNull(const char* pName, const vona::String& rValue);
    JsonRecord& flag(const char* pName, bool bValue);
    JsonRecord& number(const char* pName, long long nValue);
    JsonRecord& raw(const char* pName, std::string_view aJson);
    // A provider identifier as people see it (shownUrl).
    JsonRecord& url(const char* pName, const vona::String& rIdentifier);
    // The record without its closing brace.
    std::string_view open() const;
    // Where a field's value is written, after its name.
    std::string& field(const char* pName);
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
