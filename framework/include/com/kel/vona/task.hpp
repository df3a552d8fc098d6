#pragma once

/// @file
/// Module com.kel.vona.task: interaction requests, their answers and progress.

#include <com/kel/vona/lang.hpp>
#include <vona/Any.hpp>
#include <vona/Reference.hpp>
#include <vona/Sequence.hpp>

namespace com::kel::vona::task {

enum class InteractionClassification : Int32 { ERROR = 0, WARNING = 1, INFO = 2, QUERY = 3 };
VONA_ENUM(InteractionClassification, com.kel.vona.task.InteractionClassification)

/// The base of every request that is put to an interaction handler.
class ClassifiedInteractionRequest : public lang::Exception {
public:
    VONA_EXCEPTION(com.kel.vona.task.ClassifiedInteractionRequest)
    ClassifiedInteractionRequest() = default;
    ClassifiedInteractionRequest(const String& rMessage,
        const Reference<lang::XInterface>& xContext, InteractionClassification eClassification)
        : lang::Exception(rMessage, xContext)
        , Classification(eClassification)
    {
    }

    InteractionClassification Classification = InteractionClassification::ERROR;
};

/// One of the answers a handler may choose; select() marks it chosen.
class XInteractionContinuation : public lang::XInterface {
public:
    VONA_INTERFACE(com.kel.vona.task.XInteractionContinuation)
    virtual void select() = 0;
};

/// The answer "abort": give up the work.
class XInteractionAbort : public XInteractionContinuation {
public:
    VONA_INTERFACE(com.kel.vona.task.XInteractionAbort)
};

/// The answer "retry": try the failed step again.
class XInteractionRetry : public XInteractionContinuation {
public:
    VONA_INTERFACE(com.kel.vona.task.XInteractionRetry)
};

/// The answer "approve": go on as proposed.
class XInteractionApprove : public XInteractionContinuation {
public:
    VONA_INTERFACE(com.kel.vona.task.XInteractionApprove)
};

/// The answer "disapprove": do not do what was proposed.
class XInteractionDisapprove : public XInteractionContinuation {
public:
    VONA_INTERFACE(com.kel.vona.task.XInteractionDisapprove)
};

/// One question to an interaction handler: the request record and the answers it offers.
class XInteractionRequest : public lang::XInterface {
public:
    VONA_INTERFACE(com.kel.vona.task.XInteractionRequest)
    virtual Any getRequest() = 0;
    virtual Sequence<Reference<XInteractionContinuation>> getContinuations() = 0;
};

/// Decides a request, typically by asking the user; returns when a continuation was selected
/// (or none, which counts as abort).
class XInteractionHandler : public lang::XInterface {
public:
    VONA_INTERFACE(com.kel.vona.task.XInteractionHandler)
    virtual void handle(const Reference<XInteractionRequest>& xRequest) = 0;
};

/// Hears how far a long piece of work has come, to show it. A task
/// environment that shows progress offers this beside its own interface
/// (found by query); one that does not simply lacks it.
class XProgressHandler : public lang::XInterface {
public:
    VONA_INTERFACE(com.kel.vona.task.XProgressHandler)
    /// Work of nTotal units (bytes) that rText names begins.
    virtual void push(const String& rText, Int64 nTotal) = 0;
    /// nDone units of the work begun last are done.
    virtual void update(Int64 nDone) = 0;
    /// The work begun last has ended.
    virtual void pop() = 0;
};

} // namespace com::kel::vona::task
