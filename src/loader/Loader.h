#pragma once
// The one loader: turns a plan (the pictures of a command line, a dialog, a folder, a drop, a
// reload, a folder step) into pictures on the wall.
//
// Preparation (decode, retries, placeholder, texture map) runs on a pool of workers, a bounded
// number of pictures ahead of the wall; each worker reports by a queued call. The loader attaches
// the results on the user-interface thread strictly in plan order, so names, slots, the limit and
// Esc behave as if the pictures were added one after the other. It never waits for a worker:
// nothing blocks the user-interface thread, and there is no event loop of its own.
//
// A load that arrives while another runs waits in a queue and starts when the running one ends.
// Esc (Stop) ends the running load after what is attached; closing the window (Cancel) drops
// everything, and Shutdown then waits a bounded time for the workers.

#include "loader/PicturePreparation.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <deque>
#include <map>
#include <functional>
#include <memory>
#include <vector>

class QThreadPool;
class MapCache;

// What the loader needs of the wall and the window. The main window implements it by handing
// each call to the room that does the work.
class LoaderHost {
public:
    virtual ~LoaderHost() = default;
    // The start-of-load step before a picture: remember its folder, empty the wall unless Ctrl
    // is held.
    virtual void StartOfLoad(const QString &path) = 0;
    virtual int PictureCount() const = 0;
    // Adds the prepared picture at the wall's next slot. May raise (a rejected node name).
    virtual void AttachPicture(const PreparedPicture &picture) = 0;
    // The limit was reached (the first time in this load): frame the wall, draw it, tell.
    virtual void ShowLimitMessage(int limit) = 0;
    // A load starts (true) or the last queued one ended (false).
    virtual void LoadRunningChanged(bool running) = 0;
    // "Loading picture k/n" while the picture of that step is the next to go on the wall.
    virtual void ShowLoadProgress(const QString &text) = 0;
    // An error of a load (plan or attachment) with its message box text.
    virtual void ShowLoadError(const QString &text) = 0;
};

// One picture of a plan.
struct LoadItem {
    QString Path;
    int Step = 0;              // progress "Loading picture Step/Steps"; 0: no progress text
    int Steps = 0;
    bool StartOfLoad = false;  // the start-of-load step runs just before it goes on the wall
};

// How a load ended, for the plan's end step.
enum class LoadEnd {
    Completed,  // every item was handled
    Stopped,    // Esc: the rest was passed over
    Failed,     // an error ended it (already shown)
};

struct LoadPlan {
    QList<LoadItem> Items;
    TextureMapSettings Settings;
    // The picture limit (spnMaxPicturesAtOnce): at this many pictures on the wall no more are
    // added, and the first refusal of the load is told. 0: no limit.
    int Limit = 0;
    // Runs once the load starts, before the first item (e.g. a reload empties the wall).
    std::function<void()> Begin;
    // Runs once the load ends, with how it ended (select the last picture, frame the wall, ...).
    std::function<void(LoadEnd end)> Finish;
    // Put before an error's message in the error box ("Cannot load from parameters!...").
    QString ErrorPrefix;
};

class Loader : public QObject {
    Q_OBJECT
public:
    // Makes the plan when the load starts (a hand-off reads its key then, not when it arrived).
    // May raise: the error is shown with the prefix and the load ends at once.
    using PlanMaker = std::function<LoadPlan()>;
    // What a worker runs for one picture; the default is PreparePicture.
    using Preparer = std::function<PreparedPicture(const QString &path, const TextureMapSettings &settings,
                                                   const std::atomic<bool> *cancel)>;

    explicit Loader(LoaderHost &host, QObject *parent = nullptr);
    ~Loader() override;

    // Queues a load; it starts at once when none runs. errorPrefix is used when the plan cannot
    // be made.
    void Enqueue(PlanMaker make, const QString &errorPrefix = QString());
    // Whether a load runs (or waits in the queue).
    bool Running() const { return current_ != nullptr || !queue_.empty(); }
    // Esc: the running load attaches nothing more and ends (Stopped); queued loads still run.
    void Stop();
    // Closing: queued loads are dropped, the running one ends without its end step, and no
    // picture is attached any more. Workers are told to give up.
    void Cancel();
    // After Cancel: waits up to timeoutMs for the workers; true when none is busy any more. A
    // worker stuck in a read that never returns is left behind (false).
    bool Shutdown(int timeoutMs);

    // Whether the limit message was shown in the running load (cleared when a load starts).
    bool MaxPicturesMessageShown() const { return limitShown_; }
    int MaxThreads() const;
    // Test seam: what the workers run.
    void SetPreparer(Preparer preparer) { preparer_ = std::move(preparer); }
    // Pictures are prepared through the map cache (see CachedPreparation.h); null: without.
    void SetMapCache(std::shared_ptr<MapCache> cache);

    // Loads of more than fromItems pictures put maps of side x side on the wall first (a load
    // of thousands is then on the wall in seconds); 0: every load prepares the full maps.
    void SetSmallMapsFirst(int side, int fromItems) {
        quickSide_ = side;
        quickFromItems_ = fromItems;
    }
    // A picture prepared apart from the loads: a full map (level 0) or a small one (level =
    // its side) for a picture already on the wall. done runs on the user-interface thread with
    // the result, unless the job was dropped first or the loader cancelled. Aside jobs go before
    // the jobs of a load. Returns the job's id (0: not started).
    quint64 PrepareAside(const QString &path, const TextureMapSettings &settings, int level,
                         std::function<void(const PreparedPicture &)> done);
    void DropAside(quint64 id);
    int AsideCount() const { return int(asides_.size()); }
    // The settings of a small map of this side.
    static TextureMapSettings SmallMapSettings(const TextureMapSettings &settings, int side);
    // How many pictures are prepared (or wait attached-ready) at most at one time.
    int InFlightLimit() const;

Q_SIGNALS:
    // Every load has ended and none waits.
    void Idle();

private:
    struct Job;
    struct Channel;
    struct Current;
    struct Aside;

    void Pump();
    void StartNext();
    void ScheduleJobs();
    void StartJob(quint64 id, const QString &path, const TextureMapSettings &settings, int level,
                  const std::shared_ptr<std::atomic<bool>> &cancel, int priority);
    // Attaches what is ready in order; false when the load must end now (with end set).
    bool AttachReady(LoadEnd &end);
    void EndCurrent(LoadEnd end, bool runFinish);
    void OnPrepared(quint64 jobId, std::shared_ptr<PreparedPicture> result);

    LoaderHost &host_;
    std::unique_ptr<QThreadPool> pool_;
    std::shared_ptr<Channel> channel_;
    Preparer preparer_;
    std::deque<std::pair<PlanMaker, QString>> queue_;
    std::unique_ptr<Current> current_;
    quint64 nextJobId_ = 1;
    std::map<quint64, Aside> asides_;
    int quickSide_ = 0;
    int quickFromItems_ = 0;
    bool limitShown_ = false;
    bool pumping_ = false;
    bool pumpAgain_ = false;
    bool cancelled_ = false;
    bool runningSignalled_ = false;
};
