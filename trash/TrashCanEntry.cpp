// The three functions by which the framework's loader finds the trash can service.
#include "TrashCanContent.hpp"

#include <trash/TrashCanNames.hpp>
#include <vona/SingleServiceEntry.hpp>

using namespace com::kel::vona;
using ucb::TrashCanContent;
using ucb::TrashCanNames;

namespace {

const SingleServiceEntry g_aEntry { TrashCanNames::IMPLEMENTATION, TrashCanNames::SERVICE,
    &TrashCanContent::createInstance };

} // namespace

VONA_SINGLE_SERVICE_ENTRIES(g_aEntry)
