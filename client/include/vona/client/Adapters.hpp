#pragma once

/// @file
/// The framework's callback interfaces made from functions, so that a client writes a lambda
/// where it would otherwise write a class on WeakObject.
///
/// Each function is called on whatever thread the provider calls the interface on (see
/// docs/EMBEDDING.md): a task's thread, the change notifier's thread or the caller's own. It
/// may call back into the provider, but should not wait for another thread that works on the
/// same content, and should not throw: an exception escapes into whatever made the call, which
/// may be the change notifier's own thread.

#include <functional>

#include <com/kel/vona/beans.hpp>
#include <com/kel/vona/task.hpp>
#include <com/kel/vona/ucb.hpp>
#include <vona/client/Interaction.hpp>

namespace com::kel::vona::client {

using ChildFunction = std::function<void(const Reference<ucb::XContent>&)>;
using ContentEventFunction = std::function<void(const ucb::ContentEvent&)>;
using PropertiesChangeFunction = std::function<void(const Sequence<beans::PropertyChangeEvent>&)>;
using InteractionFunction = std::function<Answer(const Interaction&)>;
using TaskEventFunction = std::function<void(const ucb::ContentTaskEvent&)>;

/// Hands each child that an "open" delivers to fChild, one by one as they come.
Reference<ucb::XResultAcceptor> makeResultAcceptor(ChildFunction fChild);

/// Hands every content event to fEvent.
Reference<ucb::XContentEventListener> makeContentEventListener(ContentEventFunction fEvent);

/// Hands every batch of property changes to fChanges.
Reference<beans::XPropertiesChangeListener> makePropertiesChangeListener(
    PropertiesChangeFunction fChanges);

/// Answers each request with what fAnswer returns; an answer that the request does not offer
/// counts as abort.
Reference<task::XInteractionHandler> makeInteractionHandler(InteractionFunction fAnswer);

/// The environment of a task: xHandler answers its interaction requests (an empty one: every
/// request is aborted), fStatus, when given, hears each change of the task's status (from the
/// task's own thread).
Reference<ucb::XContentTaskEnvironment> makeTaskEnvironment(
    const Reference<task::XInteractionHandler>& xHandler, TaskEventFunction fStatus = {});

} // namespace com::kel::vona::client
