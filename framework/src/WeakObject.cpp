// WeakObject: the atomic reference count, weak references and the last-release hook.
#include <vona/WeakObject.hpp>

#include <climits>
#include <mutex>

namespace com::kel::vona {

namespace {

// Once the count has reached zero it is moved far below zero, so that
// tryAcquire() refuses the object and references taken during the
// last-release hook cannot bring it back to zero a second time. The object is
// deleted when the count comes down to this mark.
constexpr Int32 DEAD_MARK = INT_MIN / 2;

} // namespace

// The adapter outlives the object; the object detaches it in its destructor.
class WeakAdapter final : public lang::XAdapter {
public:
    explicit WeakAdapter(WeakObject* pObject)
        : m_pObject(pObject)
    {
    }

    Any queryInterface(const Type& rType) override
    {
        return queryInterfaces(
            rType, static_cast<lang::XAdapter*>(this), static_cast<lang::XInterface*>(this));
    }
    void acquire() noexcept override { m_nRefCount.fetch_add(1, std::memory_order_relaxed); }
    void release() noexcept override
    {
        if (m_nRefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }

    Reference<lang::XInterface> queryAdapted() override
    {
        std::lock_guard aGuard(m_aMutex);
        if (!m_pObject || !m_pObject->tryAcquire())
            return {};
        return Reference<lang::XInterface>(static_cast<lang::XInterface*>(m_pObject), NoAcquire);
    }

    void detach()
    {
        std::lock_guard aGuard(m_aMutex);
        m_pObject = nullptr;
    }

private:
    ~WeakAdapter() override = default;

    std::atomic<Int32> m_nRefCount { 0 };
    std::mutex m_aMutex;
    WeakObject* m_pObject;
};

WeakObject::~WeakObject()
{
    if (WeakAdapter* pAdapter = m_pAdapter.load(std::memory_order_acquire)) {
        pAdapter->detach();
        pAdapter->release();
    }
}

Any WeakObject::queryInterface(const Type& rType)
{
    return queryInterfaces(
        rType, static_cast<lang::XInterface*>(this), static_cast<lang::XWeak*>(this));
}

void WeakObject::acquire() noexcept { m_nRefCount.fetch_add(1, std::memory_order_relaxed); }

void WeakObject::release() noexcept
{
    Int32 nLeft = m_nRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (nLeft == 0) {
        m_nRefCount.store(DEAD_MARK + 1, std::memory_order_release);
        onLastRelease();
        nLeft = m_nRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    }
    if (nLeft == DEAD_MARK)
        delete this;
}

bool WeakObject::tryAcquire() noexcept
{
    Int32 nCount = m_nRefCount.load(std::memory_order_acquire);
    while (nCount > 0) {
        if (m_nRefCount.compare_exchange_weak(nCount, nCount + 1, std::memory_order_acq_rel))
            return true;
    }
    return false;
}

Reference<lang::XAdapter> WeakObject::queryAdapter()
{
    WeakAdapter* pAdapter = m_pAdapter.load(std::memory_order_acquire);
    if (!pAdapter) {
        auto* pNew = new WeakAdapter(this);
        pNew->acquire(); // the object's own reference, dropped in its destructor
        if (m_pAdapter.compare_exchange_strong(pAdapter, pNew, std::memory_order_acq_rel)) {
            pAdapter = pNew;
        } else {
            pNew->release();
        }
    }
    return Reference<lang::XAdapter>(pAdapter);
}

} // namespace com::kel::vona
