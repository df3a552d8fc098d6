// Names and identifiers come from clients: path arithmetic is stable,
// a name accepted as a single name stays one component, and the provider
// root answers any identifier with a content, nothing or its exception.
#include "FuzzInput.hpp"

#include "kinds/DesktopNewChild.hpp"
#include <filehelper/file_helper.hpp>

#include <com/kel/vona/ucb.hpp>
#include <vona/ServiceManager.hpp>

#include <cstdlib>

using namespace com::kel::vona;
using namespace com::kel::vona::hierarchy;

namespace {

// Latin-1 bytes, or (with an odd first byte) 16-bit units, so that both plain
// names and any UTF-16 (lone surrogates too) are tried.
String textOf(const std::uint8_t* pData, std::size_t nSize)
{
    String aText;
    if (nSize == 0)
        return aText;
    bool bUnits = pData[0] & 1;
    for (std::size_t i = 1; i < nSize; i += bUnits ? 2 : 1)
        aText.push_back(
            bUnits && i + 1 < nSize ? char16_t(pData[i] | pData[i + 1] << 8) : char16_t(pData[i]));
    return aText;
}

Reference<ucb::XContentProvider> provider()
{
    static Reference<lang::XMultiServiceFactory> xServices = [] {
        fuzz::scratchFolder();
        return createServiceManager(FUZZ_REGISTRY);
    }();
    static Reference<ucb::XContentProvider> xProvider(
        xServices->createInstance(u"com.kel.vona.hierarchy.Desktop"), Query);
    return xProvider;
}

void checkPathArithmetic(const String& rText)
{
    String aNormal = file_helper::normalizeFileName(rText);
    if (file_helper::normalizeFileName(aNormal) != aNormal)
        std::abort();
    if (DesktopNewChild::isSingleName(rText)) {
        String aChild = DesktopNewChild::childPath(u"/folder", rText);
        if (file_helper::dirname(aChild) != u"/folder" || file_helper::basename(aChild) != rText)
            std::abort();
    }
}

void checkQuery(const String& rText)
{
    Reference<ucb::XContentProvider> xProvider = provider();
    Reference<ucb::XContentIdentifierFactory> xFactory(xProvider, Query);
    for (const String& rIdentifier : { rText, u"file://" + rText,
             u"file://" + fromAscii(fuzz::scratchFolder()) + u"/" + rText }) {
        try {
            Reference<ucb::XContent> xContent
                = xProvider->queryContent(xFactory->createContentIdentifier(rIdentifier));
            if (xContent.is()) {
                String aFound = xContent->getIdentifier()->getContentIdentifier();
                if (aFound.rfind(u"file:///", 0) != 0)
                    std::abort();
            }
        } catch (const ucb::IllegalIdentifierException&) {
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    String aText = textOf(pData, nSize);
    checkPathArithmetic(aText);
    checkQuery(aText);
    return 0;
}
