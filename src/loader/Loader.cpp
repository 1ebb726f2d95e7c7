#include "loader/Loader.h"

#include "loader/CachedPreparation.h"

#include "platform/Errors.h"
#include "platform/ThreadPriority.h"

#include <QMetaObject>
#include <QRunnable>
#include <QThread>
#include <QThreadPool>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>

// Where workers report to. A worker that finishes after the loader is gone (one that was stuck
// in a read when the window closed) finds no loader here and reports nothing.
struct Loader::Channel {
    std::mutex mutex;
    Loader *loader = nullptr;
    int busy = 0;  // jobs handed to the pool and not yet finished or dropped
    std::condition_variable idle;
};

struct Loader::Job {
    quint64 id = 0;
    bool done = false;
    std::shared_ptr<PreparedPicture> result;
};

struct Loader::Aside {
    std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);
    std::function<void(const PreparedPicture &)> done;
};

struct Loader::Current {
    LoadPlan plan;
    bool quick = false;  // its pictures get small maps first
    int nextToSchedule = 0;
    int nextToAttach = 0;
    int headStarted = -1;  // the item whose start-of-load step and progress text ran
    bool stop = false;
    std::map<int, std::shared_ptr<Job>> jobs;  // by item index
    // Told to the workers of this load when it ends early.
    std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);
};

namespace {

class PrepareRunnable : public QRunnable {
public:
    PrepareRunnable(std::shared_ptr<void> channelKeepAlive, std::function<void()> work, std::function<void()> done)
        : keepAlive_(std::move(channelKeepAlive)), work_(std::move(work)), done_(std::move(done)) {}
    // Runs when the pool drops the job unstarted, too: the busy count always comes back down.
    ~PrepareRunnable() override { done_(); }
    void run() override {
        // Preparing pictures gives way to drawing them: a flight stays smooth during a load.
        platform::LowerThisThreadPriority();
        work_();
    }

private:
    std::shared_ptr<void> keepAlive_;
    std::function<void()> work_;
    std::function<void()> done_;
};

} // namespace

Loader::Loader(LoaderHost &host, QObject *parent)
    : QObject(parent), host_(host), pool_(std::make_unique<QThreadPool>()), channel_(std::make_shared<Channel>()),
      preparer_([](const QString &path, const TextureMapSettings &settings, const std::atomic<bool> *cancel) {
          return PreparePicture(path, settings, cancel);
      }) {
    pool_->setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
    pool_->setExpiryTimeout(30000);
    channel_->loader = this;
}

void Loader::SetMapCache(std::shared_ptr<MapCache> cache) {
    // The workers hold the cache for as long as they run, whatever becomes of the loader.
    preparer_ = [cache](const QString &path, const TextureMapSettings &settings, const std::atomic<bool> *cancel) {
        return PrepareWithCache(cache.get(), path, settings, cancel);
    };
}

Loader::~Loader() {
    Cancel();
    Shutdown(2000);
    std::lock_guard lock(channel_->mutex);
    channel_->loader = nullptr;
}

int Loader::MaxThreads() const { return pool_ ? pool_->maxThreadCount() : 1; }

int Loader::InFlightLimit() const { return std::max(2, 2 * MaxThreads()); }

void Loader::Enqueue(PlanMaker make, const QString &errorPrefix) {
    if (cancelled_)
        return;
    queue_.emplace_back(std::move(make), errorPrefix);
    Pump();
}

void Loader::Stop() {
    if (!current_)
        return;
    current_->stop = true;
    *current_->cancel = true;
    Pump();
}

void Loader::Cancel() {
    cancelled_ = true;
    queue_.clear();
    for (auto &[id, aside] : asides_)
        *aside.cancel = true;
    asides_.clear();
    if (current_) {
        current_->stop = true;
        *current_->cancel = true;
    }
    if (pool_)
        pool_->clear();
    // Inside a step of the load (a message box of it is open) the load ends once that returns.
    if (!pumping_) {
        EndCurrent(LoadEnd::Stopped, false);
        if (runningSignalled_) {
            runningSignalled_ = false;
            host_.LoadRunningChanged(false);
        }
    }
}

bool Loader::Shutdown(int timeoutMs) {
    if (!pool_)
        return false;
    pool_->clear();
    std::unique_lock lock(channel_->mutex);
    const bool finished = channel_->idle.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                                   [this] { return channel_->busy == 0; });
    lock.unlock();
    if (finished) {
        pool_->waitForDone();
        return true;
    }
    // A worker that never comes back must not hold up the end of the program: its pool is let
    // go without waiting (it would wait for ever), and it reports to nobody.
    (void)pool_.release();
    return false;
}

void Loader::Pump() {
    if (pumping_) {
        pumpAgain_ = true;
        return;
    }
    pumping_ = true;
    do {
        pumpAgain_ = false;
        if (!current_ && !queue_.empty() && !cancelled_)
            StartNext();
        if (current_) {
            LoadEnd end = LoadEnd::Completed;
            if (cancelled_) {
                EndCurrent(LoadEnd::Stopped, false);
            } else if (!AttachReady(end)) {
                EndCurrent(end, !cancelled_);
                pumpAgain_ = true;
            } else {
                ScheduleJobs();
            }
        }
    } while (pumpAgain_ && !cancelled_);
    pumping_ = false;
    if (!current_ && (queue_.empty() || cancelled_) && runningSignalled_) {
        runningSignalled_ = false;
        host_.LoadRunningChanged(false);
        Q_EMIT Idle();
    }
}

void Loader::StartNext() {
    auto [make, prefix] = std::move(queue_.front());
    queue_.pop_front();
    LoadPlan plan;
    try {
        plan = make();
    } catch (const std::exception &e) {
        host_.ShowLoadError(prefix + MessageOf(e));
        pumpAgain_ = true;
        return;
    }
    if (cancelled_)
        return;
    current_ = std::make_unique<Current>();
    current_->plan = std::move(plan);
    // A big load puts small maps on the wall first; sharper ones follow where they are seen.
    current_->quick = quickSide_ > 0 && current_->plan.Items.size() > quickFromItems_;
    if (current_->plan.ErrorPrefix.isEmpty())
        current_->plan.ErrorPrefix = prefix;
    limitShown_ = false;
    if (!runningSignalled_) {
        runningSignalled_ = true;
        host_.LoadRunningChanged(true);
    }
    if (current_ && current_->plan.Begin)
        current_->plan.Begin();
}

void Loader::StartJob(quint64 id, const QString &path, const TextureMapSettings &settings, int level,
                      const std::shared_ptr<std::atomic<bool>> &cancel, int priority) {
    {
        std::lock_guard lock(channel_->mutex);
        ++channel_->busy;
    }
    const std::shared_ptr<Channel> channel = channel_;
    const Preparer preparer = preparer_;
    auto work = [channel, path, settings, level, cancel, preparer, id] {
        if (*cancel)
            return;
        auto result = std::make_shared<PreparedPicture>();
        try {
            *result = preparer(path, settings, cancel.get());
        } catch (const std::exception &e) {
            // Preparation draws placeholders for decoding errors; anything else (no memory
            // for the map) still becomes a picture that says what happened.
            result->Path = path;
            result->Failed = true;
            result->FirstError = MessageOf(e);
        }
        // A placeholder is what it is at any level.
        result->Level = result->Failed ? 0 : level;
        std::lock_guard lock(channel->mutex);
        if (Loader *loader = channel->loader)
            QMetaObject::invokeMethod(
                loader, [loader, id, result] { loader->OnPrepared(id, result); }, Qt::QueuedConnection);
    };
    auto done = [channel] {
        std::lock_guard lock(channel->mutex);
        if (--channel->busy == 0)
            channel->idle.notify_all();
    };
    pool_->start(new PrepareRunnable(channel, std::move(work), std::move(done)), priority);
}

TextureMapSettings Loader::SmallMapSettings(const TextureMapSettings &settings, int side) {
    TextureMapSettings small = settings;
    small.useBestMapSize = false;
    small.mapSize = side;
    return small;
}

void Loader::ScheduleJobs() {
    if (!current_ || !pool_)
        return;
    Current &c = *current_;
    const int limit = InFlightLimit();
    const TextureMapSettings settings = c.quick ? SmallMapSettings(c.plan.Settings, quickSide_) : c.plan.Settings;
    while (c.nextToSchedule < c.plan.Items.size() && c.nextToSchedule < c.nextToAttach + limit) {
        const int index = c.nextToSchedule++;
        auto job = std::make_shared<Job>();
        job->id = nextJobId_++;
        c.jobs[index] = job;
        StartJob(job->id, c.plan.Items[index].Path, settings, c.quick ? quickSide_ : 0, c.cancel, 0);
    }
}

quint64 Loader::PrepareAside(const QString &path, const TextureMapSettings &settings, int level,
                             std::function<void(const PreparedPicture &)> done) {
    if (cancelled_ || !pool_)
        return 0;
    const quint64 id = nextJobId_++;
    Aside &aside = asides_[id];
    aside.done = std::move(done);
    // What the camera sees goes before the rest of a load.
    StartJob(id, path, level > 0 ? SmallMapSettings(settings, level) : settings, level, aside.cancel, 1);
    return id;
}

void Loader::DropAside(quint64 id) {
    const auto it = asides_.find(id);
    if (it == asides_.end())
        return;
    *it->second.cancel = true;
    asides_.erase(it);
}

bool Loader::AttachReady(LoadEnd &end) {
    Current &c = *current_;
    const QList<LoadItem> &items = c.plan.Items;
    while (c.nextToAttach < items.size()) {
        if (c.stop || cancelled_) {
            end = LoadEnd::Stopped;
            return false;
        }
        const int index = c.nextToAttach;
        const LoadItem &item = items[index];
        if (c.headStarted != index) {
            c.headStarted = index;
            if (item.StartOfLoad)
                host_.StartOfLoad(item.Path);
            if (item.Step > 0)
                host_.ShowLoadProgress(QStringLiteral("Loading picture %1/%2").arg(item.Step).arg(item.Steps));
            continue;  // the steps may have let events in: look at the state again
        }
        const int limit = c.plan.Limit;
        if (limit >= 1 && host_.PictureCount() >= limit) {
            c.jobs.erase(index);
            ++c.nextToAttach;
            if (!limitShown_) {
                limitShown_ = true;
                host_.ShowLimitMessage(limit);
            }
            // Nothing after this can go on the wall unless a later start-of-load step empties it.
            bool laterStart = false;
            for (int k = c.nextToAttach; k < items.size() && !laterStart; ++k)
                laterStart = items[k].StartOfLoad;
            if (!laterStart) {
                end = LoadEnd::Completed;
                return false;
            }
            continue;
        }
        const auto it = c.jobs.find(index);
        if (it == c.jobs.end() || !it->second->done)
            return true;  // waits for its worker
        const std::shared_ptr<PreparedPicture> result = it->second->result;
        c.jobs.erase(it);
        ++c.nextToAttach;
        if (!result || result->Cancelled)
            continue;
        try {
            host_.AttachPicture(*result);
        } catch (const std::exception &e) {
            host_.ShowLoadError(c.plan.ErrorPrefix + MessageOf(e));
            end = LoadEnd::Failed;
            return false;
        }
    }
    end = LoadEnd::Completed;
    return false;
}

void Loader::EndCurrent(LoadEnd end, bool runFinish) {
    std::unique_ptr<Current> ended = std::move(current_);
    if (!ended)
        return;
    *ended->cancel = true;
    if (runFinish && ended->plan.Finish)
        ended->plan.Finish(end);
}

void Loader::OnPrepared(quint64 jobId, std::shared_ptr<PreparedPicture> result) {
    if (const auto aside = asides_.find(jobId); aside != asides_.end()) {
        const std::function<void(const PreparedPicture &)> done = std::move(aside->second.done);
        asides_.erase(aside);
        if (result && !result->Cancelled && !cancelled_ && done)
            done(*result);
        return;
    }
    if (!current_)
        return;
    for (auto &[index, job] : current_->jobs)
        if (job->id == jobId) {
            job->done = true;
            job->result = std::move(result);
            Pump();
            return;
        }
}
