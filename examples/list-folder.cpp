// list-folder DIR: prints each child of DIR with its title, kind and size, one a line.
#include <cstdio>

#include <vona/Strings.hpp>
#include <vona/client/Client.hpp>

using namespace com::kel::vona;
namespace properties = client::properties;

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: list-folder DIR\n");
        return 2;
    }
    try {
        client::Desktop aDesktop;
        const Reference<ucb::XContent> xFolder = aDesktop.content(argv[1]);
        for (const Reference<ucb::XContent>& xChild : aDesktop.listChildren(xFolder)) {
            // One property task reads all three from one file status.
            const client::PropertyValues aValues = aDesktop.getProperties(
                xChild, { properties::TITLE, properties::IS_FOLDER, properties::SIZE });
            const bool bFolder = aValues.get<bool>(properties::IS_FOLDER).value_or(false);
            const std::string aSize
                = bFolder ? "-" : std::to_string(aValues.get<Int64>(properties::SIZE).value_or(0));
            const std::string aKind = bFolder ? "folder" : toUtf8(xChild->getContentType());
            std::printf("%s\t%s\t%s\n", aValues.text(properties::TITLE).c_str(), aKind.c_str(),
                aSize.c_str());
        }
    } catch (const client::ClientError& rError) {
        std::fprintf(stderr, "list-folder: %s\n", rError.what());
        return 1;
    }
    return 0;
}
