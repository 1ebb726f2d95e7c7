// The loader, without a window: a host that records what the loader asks of it, and preparers
// that take their time, finish out of order, fail or never come back.

#include "loader/Loader.h"
#include "picture/PictureLoader.h"
#include "platform/Errors.h"

#include "TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Records every call in order ("start a", "attach a", "progress 1/3", ...).
class RecordingHost : public LoaderHost {
public:
    QStringList events;
    QStringList wall;  // the attached paths, as the wall would hold them
    int limitMessages = 0;
    QStringList errors;
    std::function<void(const PreparedPicture &)> onAttach;
    bool running = false;

    void StartOfLoad(const QString &path) override {
        events << "start " + Name(path);
        wall.clear();  // no Ctrl held: the wall is emptied
    }
    int PictureCount() const override { return int(wall.size()); }
    void AttachPicture(const PreparedPicture &p) override {
        if (onAttach)
            onAttach(p);
        events << "attach " + Name(p.Path);
        wall << p.Path;
    }
    void ShowLimitMessage(int limit) override {
        ++limitMessages;
        events << QString("limit %1").arg(limit);
    }
    void LoadRunningChanged(bool r) override {
        running = r;
        events << (r ? "running" : "idle");
    }
    void ShowLoadProgress(const QString &text) override { events << text; }
    void ShowLoadError(const QString &text) override {
        errors << text;
        events << "error";
    }
    static QString Name(const QString &path) { return QFileInfo(path).fileName(); }
};

// A preparer that sleeps a given time per picture and counts its calls and the most at once.
struct SlowPreparer {
    std::mutex mutex;
    std::map<QString, int> calls;
    std::map<QString, int> delayMs;
    int busy = 0, mostBusy = 0;

    Loader::Preparer Get() {
        return [this](const QString &path, const TextureMapSettings &, const std::atomic<bool> *) {
            int delay = 5;
            {
                std::lock_guard lock(mutex);
                ++calls[path];
                busy += 1;
                mostBusy = std::max(mostBusy, busy);
                if (delayMs.count(path))
                    delay = delayMs[path];
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
            {
                std::lock_guard lock(mutex);
                busy -= 1;
            }
            PreparedPicture p;
            p.Path = path;
            p.PixelWidth = p.PixelHeight = p.ShownWidth = p.ShownHeight = 4;
            return p;
        };
    }
};

class LoaderTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "LoaderTest";
        static char *argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
    }
    void SetUp() override {
        loader = std::make_unique<Loader>(host);
        loader->SetPreparer(slow.Get());
    }
    static QStringList Paths(int n, const QString &prefix = "p") {
        QStringList paths;
        for (int i = 0; i < n; ++i)
            paths << QString("/pictures/%1%2.jpg").arg(prefix).arg(i);
        return paths;
    }
    static LoadPlan Plan(const QStringList &paths, bool startOfLoadFirst = false) {
        LoadPlan plan;
        for (int i = 0; i < paths.size(); ++i)
            plan.Items.append(LoadItem{paths[i], i + 1, int(paths.size()), startOfLoadFirst && i == 0});
        return plan;
    }
    bool WaitIdle(int ms = 20000) { return orvanta::test::WaitUntil([&] { return !loader->Running(); }, ms); }
    QStringList Attached() const { return host.events.filter("attach "); }

    RecordingHost host;
    SlowPreparer slow;
    std::unique_ptr<Loader> loader;
};

TEST_F(LoaderTest, PicturesGoOnTheWallInPlanOrderWhateverOrderTheyAreReadyIn) {
    const QStringList paths = Paths(12);
    // The first ones take longest, so later ones are ready first.
    for (int i = 0; i < paths.size(); ++i)
        slow.delayMs[paths[i]] = 60 - 5 * i;
    std::vector<LoadEnd> ends;
    loader->Enqueue([&] {
        LoadPlan plan = Plan(paths, true);
        plan.Finish = [&](LoadEnd end) { ends.push_back(end); };
        return plan;
    });
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(host.wall, paths);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0], LoadEnd::Completed);
    for (const QString &p : paths)
        EXPECT_EQ(slow.calls[p], 1) << p.toStdString();
    // The steps of one picture come together: start-of-load and progress before its attachment.
    EXPECT_EQ(host.events.mid(0, 4), QStringList({"running", "start p0.jpg", "Loading picture 1/12", "attach p0.jpg"}));
    EXPECT_EQ(host.events.last(), "idle");
    EXPECT_LE(slow.mostBusy, loader->MaxThreads());
}

TEST_F(LoaderTest, OnlyABoundedNumberOfPicturesIsInFlight) {
    const QStringList paths = Paths(40);
    slow.delayMs[paths[0]] = 300;  // the head holds everything up
    int mostAhead = 0;
    host.onAttach = [&](const PreparedPicture &) {
        std::lock_guard lock(slow.mutex);
        int started = 0;
        for (auto &[p, n] : slow.calls)
            started += n;
        mostAhead = std::max(mostAhead, started - int(host.wall.size()));
    };
    loader->Enqueue([&] { return Plan(paths); });
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(host.wall.size(), 40);
    EXPECT_LE(mostAhead, loader->InFlightLimit());
    EXPECT_GE(mostAhead, 2);
}

TEST_F(LoaderTest, TheLimitIsToldOnceAndStopsTheLoadUnlessTheWallIsEmptiedAgain) {
    struct Case {
        const char *name;
        QList<LoadItem> items;
        QStringList wall;
        int messages;
    } cases[] = {
        {"one folder", {{"/a/1.jpg"}, {"/a/2.jpg"}, {"/a/3.jpg"}, {"/a/4.jpg"}}, {"/a/1.jpg", "/a/2.jpg"}, 1},
        // Command-line files each empty the wall first: the last two still fit.
        {"command line", {{"/a/1.jpg", 1, 4, true}, {"/a/2.jpg"}, {"/a/3.jpg"}, {"/b/4.jpg", 4, 4, true}, {"/b/5.jpg"}},
         {"/b/4.jpg", "/b/5.jpg"}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        host = RecordingHost();
        loader->Enqueue([&] {
            LoadPlan plan;
            plan.Items = c.items;
            plan.Limit = 2;
            return plan;
        });
        ASSERT_TRUE(WaitIdle());
        EXPECT_EQ(host.wall, c.wall);
        EXPECT_EQ(host.limitMessages, c.messages);
    }
    // A later load tells it again.
    loader->Enqueue([&] {
        LoadPlan plan = Plan({"/c/9.jpg"});
        plan.Limit = 2;
        return plan;
    });
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(host.limitMessages, 2);
}

TEST_F(LoaderTest, EscStopsTheRunningLoadAndTheQueuedOneStillRuns) {
    const QStringList first = Paths(20, "a"), second = Paths(2, "b");
    for (const QString &p : first)
        slow.delayMs[p] = 20;
    std::vector<LoadEnd> ends;
    host.onAttach = [&](const PreparedPicture &) {
        if (host.wall.size() == 1)
            loader->Stop();  // Esc while the second picture is being prepared
    };
    loader->Enqueue([&] {
        LoadPlan plan = Plan(first);
        plan.Finish = [&](LoadEnd end) { ends.push_back(end); };
        return plan;
    });
    bool secondMade = false;
    loader->Enqueue([&] {
        secondMade = true;
        EXPECT_EQ(ends.size(), 1u) << "a queued plan is made only when the load before it ended";
        return Plan(second);
    });
    ASSERT_TRUE(WaitIdle());
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0], LoadEnd::Stopped);
    EXPECT_TRUE(secondMade);
    EXPECT_EQ(host.wall, QStringList({first[0], first[1], second[0], second[1]}));
}

TEST_F(LoaderTest, ErrorsOfThePlanOrOfAnAttachmentAreShownWithThePrefix) {
    loader->Enqueue([]() -> LoadPlan { throw OrvantaError("'x' is not a valid integer value"); }, "Cannot load!\r\n\r\nError: ");
    std::vector<LoadEnd> ends;
    host.onAttach = [](const PreparedPicture &p) {
        if (p.Path.endsWith("p1.jpg"))
            throw OrvantaError("Name already in use");
    };
    loader->Enqueue([&] {
        LoadPlan plan = Plan(Paths(4));
        plan.ErrorPrefix = "Cannot remove picture!\r\n\r\nError: ";
        plan.Finish = [&](LoadEnd end) { ends.push_back(end); };
        return plan;
    });
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(host.errors, QStringList({"Cannot load!\r\n\r\nError: 'x' is not a valid integer value",
                                        "Cannot remove picture!\r\n\r\nError: Name already in use"}));
    EXPECT_EQ(host.wall, QStringList({"/pictures/p0.jpg"}));
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0], LoadEnd::Failed);
}

// Closing: nothing more reaches the wall, no end step runs, later loads are not taken, and a
// worker that never returns does not hold the program up.
TEST_F(LoaderTest, CancelEndsEverythingAndAStuckWorkerIsLeftBehind) {
    std::mutex m;
    std::condition_variable cv;
    bool release = false;
    std::atomic<int> entered{0};
    loader->SetPreparer([&](const QString &path, const TextureMapSettings &, const std::atomic<bool> *) {
        ++entered;
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return release; });  // a read that does not return
        PreparedPicture p;
        p.Path = path;
        return p;
    });
    bool finished = false;
    loader->Enqueue([&] {
        LoadPlan plan = Plan(Paths(6));
        plan.Finish = [&](LoadEnd) { finished = true; };
        return plan;
    });
    ASSERT_TRUE(orvanta::test::WaitUntil([&] { return entered >= 1; }, 5000));
    loader->Cancel();
    EXPECT_FALSE(loader->Running());
    loader->Enqueue([&] { return Plan(Paths(1, "late")); });
    EXPECT_FALSE(loader->Running());
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(loader->Shutdown(200));
    EXPECT_LT(clock.elapsed(), 2000);
    loader.reset();
    {
        std::lock_guard lock(m);
        release = true;
    }
    cv.notify_all();
    // The stuck workers finish now, into a loader that is gone: nothing may happen.
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(100ms);
    QCoreApplication::processEvents();
    EXPECT_FALSE(finished);
    EXPECT_TRUE(host.wall.isEmpty());
}

// A big load prepares small maps first; a small one the maps of its settings. Aside jobs bring
// their result to their caller unless dropped or cancelled first.
// Runs the event loop for a while.
void Pump(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(5ms);
    }
}

TEST_F(LoaderTest, BigLoadsGetSmallMapsFirstAndAsideJobsAnswerOnlyIfStillWanted) {
    std::mutex mutex;
    std::map<QString, TextureMapSettings> seen;
    loader->SetPreparer([&](const QString &path, const TextureMapSettings &s, const std::atomic<bool> *cancel) {
        if (path.contains("slow"))
            for (int i = 0; i < 100 && !*cancel; ++i)
                std::this_thread::sleep_for(5ms);
        {
            std::lock_guard lock(mutex);
            seen[path] = s;
        }
        PreparedPicture p;
        p.Path = path;
        p.Cancelled = *cancel;
        return p;
    });
    loader->SetSmallMapsFirst(64, 5);
    std::vector<PreparedPicture> attached;
    host.onAttach = [&](const PreparedPicture &p) { attached.push_back(p); };
    const TextureMapSettings full{true, 1024, sfMitchell};
    const struct { int count; int level; } cases[] = {{5, 0}, {6, 64}};
    for (const auto &c : cases) {
        attached.clear();
        loader->Enqueue([&] {
            LoadPlan plan = Plan(Paths(c.count, QString("n%1-").arg(c.count)), true);
            plan.Settings = full;
            return plan;
        });
        ASSERT_TRUE(WaitIdle());
        ASSERT_EQ(int(attached.size()), c.count);
        for (const PreparedPicture &p : attached) {
            EXPECT_EQ(p.Level, c.level) << c.count;
            const TextureMapSettings &s = seen[p.Path];
            EXPECT_EQ(s.useBestMapSize, c.level == 0) << c.count;
            EXPECT_EQ(s.mapSize, c.level ? 64 : 1024) << c.count;
            EXPECT_EQ(s.filter, sfMitchell) << c.count;
        }
    }

    // Aside: one answered with its level and settings, one dropped while it runs.
    std::vector<PreparedPicture> answered;
    const quint64 small = loader->PrepareAside("/pictures/a.jpg", full, 64, [&](const PreparedPicture &p) { answered.push_back(p); });
    const quint64 dropped = loader->PrepareAside("/pictures/slow.jpg", full, 0, [&](const PreparedPicture &p) { answered.push_back(p); });
    ASSERT_NE(small, 0u);
    ASSERT_NE(dropped, 0u);
    EXPECT_EQ(loader->AsideCount(), 2);
    loader->DropAside(dropped);
    ASSERT_TRUE(orvanta::test::WaitUntil([&] { return loader->AsideCount() == 0 && !answered.empty(); }, 5000));
    Pump(700);  // the dropped job has ended by now
    ASSERT_EQ(answered.size(), 1u);
    EXPECT_EQ(answered[0].Path, "/pictures/a.jpg");
    EXPECT_EQ(answered[0].Level, 64);
    EXPECT_EQ(seen["/pictures/a.jpg"].mapSize, 64);

    // Cancel ends aside jobs as well, and none starts after it.
    answered.clear();
    loader->PrepareAside("/pictures/slow2.jpg", full, 0, [&](const PreparedPicture &p) { answered.push_back(p); });
    loader->Cancel();
    EXPECT_EQ(loader->AsideCount(), 0);
    EXPECT_EQ(loader->PrepareAside("/pictures/b.jpg", full, 0, [&](const PreparedPicture &p) { answered.push_back(p); }), 0u);
    Pump(700);
    EXPECT_TRUE(answered.empty());
}

// The real preparation behind the loader decodes each picture once, also when several loads
// ask for pictures of the same name in other folders.
TEST(LoaderPreparation, RealPicturesArePreparedOnceAndTheirMapsKept) {
    static int argc = 1;
    static char name[] = "LoaderTest";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
    orvanta::test::TempDir dir;
    QStringList paths;
    for (int i = 0; i < 6; ++i) {
        const QString path = dir.file(QString("f%1/same.png").arg(i));
        QDir().mkpath(QFileInfo(path).absolutePath());
        QImage image(40 + i, 30, QImage::Format_RGB32);
        image.fill(QColor(10 * i, 20, 30));
        ASSERT_TRUE(image.save(path));
        paths << path;
    }
    RecordingHost host;
    std::vector<PreparedPicture> attached;
    host.onAttach = [&](const PreparedPicture &p) { attached.push_back(p); };
    Loader loader(host);
    loader.Enqueue([&] {
        LoadPlan plan;
        for (const QString &p : paths)
            plan.Items.append(LoadItem{p});
        plan.Settings = TextureMapSettings{false, 256, sfLinear};
        return plan;
    });
    ASSERT_TRUE(orvanta::test::WaitUntil([&] { return !loader.Running(); }, 20000));
    ASSERT_EQ(attached.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(attached[size_t(i)].Path, paths[i]);
        EXPECT_FALSE(attached[size_t(i)].Failed);
        EXPECT_EQ(attached[size_t(i)].PixelWidth, 40 + i);
        EXPECT_EQ(attached[size_t(i)].Map.Width(), 256);
        // The map is the mirrored picture: one colour, so any pixel tells whose it is.
        EXPECT_EQ(attached[size_t(i)].Map.Bits()[0] & 0xFFFFFF, uint32_t((10 * i) << 16 | 20 << 8 | 30));
    }
}

} // namespace
