// trash-and-restore FILE: moves FILE into the trash, lists the trash, and restores FILE,
// answering in code the question that the restore asks.
#include <cstdio>
#include <fstream>
#include <string>

#include <vona/client/Client.hpp>

using namespace com::kel::vona;

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: trash-and-restore FILE\n");
        return 2;
    }
    const std::string aFile = argv[1];
    try {
        client::Desktop aDesktop;
        const ucb::TrashedContent aItem = aDesktop.trash(aDesktop.content(aFile));
        std::printf(
            "trashed %s to %s\n", aFile.c_str(), client::Desktop::pathOf(aItem.TrashURL).c_str());
        for (const ucb::TrashedContent& rItem : aDesktop.trashedContents())
            std::printf("in the trash: %s, deleted %s\n",
                client::Desktop::pathOf(rItem.OriginalURL).c_str(),
                client::ZonedDate::fromLocal(rItem.DeletionDate).toLocalString().c_str());

        // Something new takes the file's place, so that the restore has a question to ask.
        std::ofstream(aFile) << "newcomer\n";
        aDesktop.setInteractionHandler([&](const client::Interaction& rInteraction) {
            std::printf("asked: %s\n", rInteraction.message().c_str());
            if (rInteraction.code() != ucb::IOErrorCode::ALREADY_EXISTING
                || !rInteraction.offers(client::Answer::RETRY))
                return client::Answer::ABORT;
            // Keeps the newcomer beside the restored file and tries again.
            std::rename(aFile.c_str(), (aFile + ".newcomer").c_str());
            std::printf("answered: retry, the newcomer moved to %s.newcomer\n", aFile.c_str());
            return client::Answer::RETRY;
        });
        aDesktop.restore(aFile);
        std::printf(
            "restored %s: %s", aFile.c_str(), aDesktop.readData(aDesktop.content(aFile)).c_str());
    } catch (const client::ClientError& rError) {
        std::fprintf(stderr, "trash-and-restore: %s\n", rError.what());
        return 1;
    }
    return 0;
}
