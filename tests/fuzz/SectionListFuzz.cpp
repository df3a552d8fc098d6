// Bookmark files come from anywhere: reading must never fail badly, and what
// is written back must read again to the same file (stable from the second
// write on).
#include "FuzzInput.hpp"

#include "kinds/SectionList.hpp"
#include <filehelper/FileInStream.hpp>
#include <filehelper/FileOutStream.hpp>

#include <cstdlib>
#include <fstream>
#include <iterator>

using namespace com::kel::vona;
using namespace com::kel::vona::hierarchy;

namespace {

SectionList readFrom(const std::string& rPath)
{
    SectionList aList;
    aList.read(Reference<io::XInputStream>(new FileInStream(rPath)));
    return aList;
}

std::string writeTo(const SectionList& rList, const std::string& rPath)
{
    rList.write(Reference<io::XOutputStream>(new FileOutStream(rPath)));
    std::ifstream aIn(rPath, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(aIn)), std::istreambuf_iterator<char>());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    std::string aInput = fuzz::writeInput("in.url", pData, nSize);
    SectionList aList = readFrom(aInput);
    for (const String& rKey : aList.getAllKeys())
        aList.getValue(rKey);
    std::string aFirstPath = fuzz::scratchFolder() + "/first.url";
    writeTo(aList, aFirstPath);
    std::string aSecond = writeTo(readFrom(aFirstPath), fuzz::scratchFolder() + "/second.url");
    std::string aThird = writeTo(
        readFrom(fuzz::scratchFolder() + "/second.url"), fuzz::scratchFolder() + "/third.url");
    if (aSecond != aThird)
        std::abort();
    return 0;
}
