#pragma once

/// @file
/// Work on a stream of inputs done on helper threads, its results taken in order.

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <vona/Thread.hpp>

namespace com::kel::vona {

/// Work on each of a stream of inputs (the entries of a directory, the children
/// a folder delivers) done on a few helper threads, and its results taken on the
/// thread that delivers the inputs, in the order they were delivered: what comes
/// of them is what one thread would make. The first inputs are worked on at once
/// on the delivering thread; the helpers start only when a stream proves long
/// enough to pay for them, and never more of them than processors besides the
/// delivering one.
///
/// The delivering thread never waits for a helper while inputs arrive: it may
/// hold locks (a folder's, during delivery) that a helper's work needs. In
/// finish() it works on what is left beside the helpers and waits for the
/// batches they hold: work that needs a lock the caller holds then is not
/// for this class.
template <class Input, class Result> class OrderedWork {
public:
    using Work = std::function<Result(const Input&)>;
    using Take = std::function<void(Result&)>;

    /// How the inputs are shared out. The defaults suit inputs that each take
    /// a few microseconds (an entry of a listing): the first are worked on at
    /// once, as a short stream is over before threads would pay for
    /// themselves, and the helpers take them in batches, so that the lock is
    /// taken once a batch instead of once an input. The helpers run at most
    /// nWindow batches ahead of the taker, so that results waiting to be
    /// taken stay few: fewer for results that are large.
    struct Pace {
        std::size_t nStartAt = 512;
        std::size_t nBatch = 64;
        std::size_t nWindow = 64;
    };
    /// As many as the processors this process may use, up to seven: a 100k
    /// listing took 0.30 s with three and 0.24 s with seven (1.6 s with none
    /// in an earlier build). The cap keeps a tool from taking the whole of a
    /// large machine that others share.
    static constexpr unsigned MAX_HELPERS = 7;

    /// Without a number of helpers, helpersWanted() decides once the stream is long enough: most
    /// streams (the entries of a small folder) never ask what the machine has.
    OrderedWork(Work fWork, Take fTake, Pace aPace = Pace(),
        std::optional<unsigned> nHelpers = std::nullopt)
        : m_fWork(std::move(fWork))
        , m_fTake(std::move(fTake))
        , m_aPace(aPace)
        , m_nHelpersWanted(nHelpers)
    {
    }
    OrderedWork(const OrderedWork&) = delete;
    OrderedWork& operator=(const OrderedWork&) = delete;
    ~OrderedWork() { stopHelpers(); }

    /// Called on the delivering thread for each input in turn. Results that are
    /// ready in order are taken before it returns.
    void add(Input aInput)
    {
        if (m_aHelpers.empty() && !startHelpersAt(++m_nAdded)) {
            Result aResult = m_fWork(aInput);
            m_fTake(aResult);
            return;
        }
        m_aFilling.push_back(std::move(aInput));
        if (m_aFilling.size() < m_aPace.nBatch)
            return;
        std::unique_lock aLock(m_aMutex);
        publish();
        takeReady(aLock, false);
    }

    /// Called once, after the last add: waits for the rest and takes it in order.
    /// A work's exception is thrown here (or from add) when its result's turn comes.
    void finish()
    {
        std::unique_lock aLock(m_aMutex);
        if (!m_aFilling.empty())
            publish();
        takeReady(aLock, true);
        aLock.unlock();
        stopHelpers();
    }

    /// The helpers a stream gets on this machine.
    static unsigned helpersWanted() { return std::min(MAX_HELPERS, availableProcessors() - 1); }

private:
    struct Batch {
        std::vector<Input> aInputs;
        std::vector<Result> aResults; // in the order of the inputs, up to a failure
        std::exception_ptr pError;
        bool bDone = false;
    };

    /// True when the helpers run (from this input on); false while inputs are
    /// still worked on at once, or when no helper could be had.
    bool startHelpersAt(std::size_t nAdded)
    {
        if (m_bHelpersTried || nAdded <= m_aPace.nStartAt)
            return false;
        m_bHelpersTried = true;
        const unsigned nWanted = m_nHelpersWanted.value_or(helpersWanted());
        if (nWanted == 0)
            return false;
        m_aFilling.reserve(m_aPace.nBatch);
        for (unsigned n = 0; n < nWanted; ++n) {
            try {
                m_aHelpers.emplace_back([this] { help(); });
            } catch (const std::system_error&) {
                break; // the helpers there are do the work, or the caller alone
            }
        }
        return !m_aHelpers.empty();
    }

    /// Under the lock: the batch being filled goes to the helpers.
    void publish()
    {
        m_aBatches.push_back(Batch { std::move(m_aFilling), {}, {}, false });
        m_aFilling = std::vector<Input>();
        m_aFilling.reserve(m_aPace.nBatch);
        m_aWorkArrived.notify_one();
    }

    void help()
    {
        std::unique_lock aLock(m_aMutex);
        for (;;) {
            m_aWorkArrived.wait(aLock, [this] { return m_bStop || workWaiting(); });
            if (m_bStop)
                return;
            workNext(aLock);
        }
    }

    /// Under the lock: the next batch waiting is worked on this thread.
    void workNext(std::unique_lock<std::mutex>& rLock)
    {
        Batch& rBatch = m_aBatches[m_nNextToWork++ - m_nFirstBatch];
        rLock.unlock();
        work(rBatch);
        rLock.lock();
        rBatch.bDone = true;
        if (&rBatch == &m_aBatches.front())
            m_aResultReady.notify_one();
    }

    void work(Batch& rBatch)
    {
        rBatch.aResults.reserve(rBatch.aInputs.size());
        try {
            for (const Input& rInput : rBatch.aInputs)
                rBatch.aResults.push_back(m_fWork(rInput));
        } catch (...) {
            rBatch.pError = std::current_exception();
        }
        rBatch.aInputs.clear();
    }

    bool workWaiting() const
    {
        return m_nNextToWork < m_nFirstBatch + m_aBatches.size()
            && m_nNextToWork - m_nFirstBatch < m_aPace.nWindow;
    }

    /// Takes the results that are ready in order; with bAll, also the rest,
    /// working on batches itself while it would otherwise wait for a helper.
    /// The taker runs without the lock, as the work does.
    void takeReady(std::unique_lock<std::mutex>& rLock, bool bAll)
    {
        for (;;) {
            while (bAll && !m_aBatches.empty() && !m_aBatches.front().bDone) {
                if (workWaiting())
                    workNext(rLock);
                else
                    m_aResultReady.wait(rLock, [this] { return m_aBatches.front().bDone; });
            }
            if (m_aBatches.empty() || !m_aBatches.front().bDone)
                return;
            Batch aBatch = std::move(m_aBatches.front());
            m_aBatches.pop_front();
            ++m_nFirstBatch;
            m_aWorkArrived.notify_one(); // room in the window
            rLock.unlock();
            for (Result& rResult : aBatch.aResults)
                m_fTake(rResult);
            if (aBatch.pError)
                std::rethrow_exception(aBatch.pError);
            rLock.lock();
        }
    }

    void stopHelpers()
    {
        {
            std::lock_guard aGuard(m_aMutex);
            m_bStop = true;
        }
        m_aWorkArrived.notify_all();
        for (std::thread& rHelper : m_aHelpers)
            rHelper.join();
        m_aHelpers.clear();
    }

    Work m_fWork;
    Take m_fTake;
    Pace m_aPace;
    std::optional<unsigned> m_nHelpersWanted;
    std::size_t m_nAdded = 0;
    bool m_bHelpersTried = false;
    std::vector<std::thread> m_aHelpers;
    std::vector<Input> m_aFilling; // the delivering thread's own, until published

    std::mutex m_aMutex;
    std::condition_variable m_aWorkArrived;
    std::condition_variable m_aResultReady;
    /// The batches not yet taken, from the one numbered m_nFirstBatch on; a
    /// deque, so that a helper's batch stays where it is while others are added.
    std::deque<Batch> m_aBatches;
    std::size_t m_nFirstBatch = 0;
    std::size_t m_nNextToWork = 0;
    bool m_bStop = false;
};

} // namespace com::kel::vona
