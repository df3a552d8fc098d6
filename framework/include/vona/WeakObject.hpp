#pragma once

/// @file
/// The reference-counted object base that implementations derive from.

#include <atomic>

#include <com/kel/vona/lang.hpp>

namespace com::kel::vona {

class WeakAdapter;

/// The base of every implementation object: an atomic reference count, the
/// XInterface and XWeak interfaces, and the hook that runs once when the last
/// reference goes.
///
/// A registry that keeps plain pointers takes its first reference with
/// tryAcquire(): from the moment the count has reached zero the object counts
/// as gone, also while its onLastRelease() hook still runs.
class WeakObject : public lang::XWeak {
public:
    Any queryInterface(const Type& rType) override;
    void acquire() noexcept override;
    void release() noexcept override;
    Reference<lang::XAdapter> queryAdapter() override;

    /// Takes a reference only if the object is still alive.
    bool tryAcquire() noexcept;

    WeakObject(const WeakObject&) = delete;
    WeakObject& operator=(const WeakObject&) = delete;

protected:
    WeakObject() noexcept = default;
    ~WeakObject() override;

    /// Runs exactly once, when the last reference is about to go. The object is
    /// still whole; references taken here keep it alive afterwards.
    virtual void onLastRelease() { }

private:
    std::atomic<Int32> m_nRefCount { 0 };
    std::atomic<WeakAdapter*> m_pAdapter { nullptr };
};

/// Classes that add interfaces to WeakObject forward the counting to it:
/// VONA_FORWARD_REFCOUNT(WeakObject)
#define VONA_FORWARD_REFCOUNT(Base)                                                                \
    void acquire() noexcept override { Base::acquire(); }                                          \
    void release() noexcept override { Base::release(); }

/// A reference that does not keep its object alive.
template <class T> class WeakReference {
public:
    WeakReference() = default;
    template <class U> WeakReference(const Reference<U>& rObject)
    {
        Reference<lang::XWeak> xWeak(rObject, Query);
        if (xWeak.is())
            m_xAdapter = xWeak->queryAdapter();
    }

    /// The object, or an empty reference once it has gone.
    Reference<T> get() const
    {
        return m_xAdapter.is() ? Reference<T>(m_xAdapter->queryAdapted(), Query) : Reference<T>();
    }

private:
    Reference<lang::XAdapter> m_xAdapter;
};

} // namespace com::kel::vona
