#pragma once

/// @file
/// Everything of the client layer in one include.

#include <vona/client/Adapters.hpp>
#include <vona/client/ChangeNotification.hpp>
#include <vona/client/ClientError.hpp>
#include <vona/client/Desktop.hpp>
#include <vona/client/FolderWatch.hpp>
#include <vona/client/Interaction.hpp>
#include <vona/client/Names.hpp>
#include <vona/client/PropertyValues.hpp>
#include <vona/client/RegistrySearch.hpp>
#include <vona/client/ZonedDate.hpp>
