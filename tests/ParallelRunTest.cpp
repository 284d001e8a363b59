#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "ModalWatcher.h"
#include "RecordingRun.h"
#include "Sanitizers.h"
#include "app/MainWindow.h"
#include "compute/DifferenceRun.h"
#include "compute/ParallelRun.h"
#include "platform/DecimalSeparator.h"
#include "platform/Exceptions.h"
#include "platform/NumberText.h"

namespace {
// A parameter set of a run, and what the run leaves.
struct Case
{
    const char *what;
    double x0, x1;
    std::int32_t n;
    double h;
};

struct Outcome
{
    RunVariables run;
    std::string listing, error;
    std::int64_t shown = 0;
    PointValues last{}; // of the last point shown
};

RunVariables prepared(const Case &c)
{
    RunVariables run;
    run.X0 = c.x0;
    run.X1 = c.x1;
    run.NGrid = c.n;
    run.H = c.h;
    // What an earlier run left: a point failing at once keeps it.
    run.X = 123.5;
    run.D1 = -7;
    run.D2 = 0.25;
    prepareResults(run);
    return run;
}

// The loop on one thread, showing each point as the window does.
Outcome singleThreaded(const Case &c, bool show)
{
    Outcome out;
    out.run = prepared(c);
    try {
        differenceLoop(out.run, [&](std::int32_t, const PointValues &point) {
            if (!show)
                return;
            appendListingLines(out.listing, point, '.');
            ++out.shown;
            out.last = point;
        });
    } catch (const Exception &error) {
        out.error = error.what();
    }
    return out;
}

Outcome threaded(const Case &c, bool show, unsigned threads, std::int32_t chunk)
{
    Outcome out;
    out.run = prepared(c);
    ParallelRun work(out.run, show, '.', threads, chunk);
    // Small pieces: the lines are taken while the workers go on.
    const auto take = [&] {
        ParallelRun::Shown piece;
        const bool took = work.takeShown(piece, 100);
        out.listing += piece.lines;
        if (piece.count > 0) {
            out.shown += piece.count;
            out.last = piece.last;
        }
        return took;
    };
    for (bool ended = false; !ended;) {
        ended = work.wait(std::chrono::milliseconds(1));
        while (take()) {
        }
    }
    try {
        work.finish();
    } catch (const Exception &error) {
        out.error = error.what();
    }
    return out;
}

bool sameBits(const ResultArray &a, const ResultArray &b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

const Case kCases[] = {
    {"defaults", 0, 10, 500, 0.001},
    {"one interval", 0, 0.02, 1, 0.001},
    {"step rounds the last point", -4.63, 2.37, 172, 0.001},
    {"arguments round to the point", 1e20, 2e20, 3000, 0.001},
    {"wide mesh", -20, 20, 9973, 1e-8},
    // X + H beyond the Double range at the first point.
    {"overflow at the first point", 1.7e308, 1.79e308, 100, 1e308},
    // D2 exceeds the Double range next to 0, at the first point.
    {"second derivative overflow", 9.332636185032189e-302, 1, 1, 1e-315},
    // X + H = X + 9.5e307 passes DBL_MAX from X = 8.48e307 on: point 499.
    {"overflow in the middle", 0, 1.7e308, 1000, 9.5e307},
    // Only the last point, 1.7e308, has X + H beyond DBL_MAX.
    {"overflow at the last point", 0, 1.7e308, 1000, 9.78e306},
};

void expectSame(const Outcome &one, const Outcome &many)
{
    EXPECT_EQ(many.error, one.error);
    EXPECT_TRUE(sameBits(many.run.X, one.run.X)) << many.run.X << " " << one.run.X;
    EXPECT_TRUE(sameBits(many.run.D1, one.run.D1)) << many.run.D1 << " " << one.run.D1;
    EXPECT_TRUE(sameBits(many.run.D2, one.run.D2)) << many.run.D2 << " " << one.run.D2;
    EXPECT_TRUE(sameBits(many.run.Diff1, one.run.Diff1));
    EXPECT_TRUE(sameBits(many.run.Diff2, one.run.Diff2));
    EXPECT_EQ(many.shown, one.shown);
    EXPECT_TRUE(many.listing == one.listing);
    EXPECT_TRUE(sameBits(many.last.x, one.last.x));
    EXPECT_TRUE(sameBits(many.last.f, one.last.f));
}
} // namespace

TEST(ParallelRun, SameBitsAsTheLoopOnOneThread)
{
    // Thread counts and chunk sizes that cut the grid every way: one worker,
    // chunks of one point, chunks that do not divide the grid.
    const struct
    {
        unsigned threads;
        std::int32_t chunk;
    } splits[] = {{1, 4096}, {2, 1}, {3, 7}, {4, 64}, {ParallelRun::defaultThreads(), 4096}};
    for (const Case &c : kCases) {
        for (const bool show : {false, true}) {
            const Outcome one = singleThreaded(c, show);
            for (const auto &split : splits) {
                SCOPED_TRACE(testing::Message()
                             << c.what << (show ? ", shown" : ", hidden") << ", threads "
                             << split.threads << ", chunk " << split.chunk);
                expectSame(one, threaded(c, show, split.threads, split.chunk));
            }
        }
    }
    // The failing cases fail where the comments say.
    EXPECT_EQ(singleThreaded(kCases[7], true).shown, 499);
    EXPECT_EQ(singleThreaded(kCases[8], true).shown, 1000);
    EXPECT_EQ(singleThreaded(kCases[5], true).error, "Floating point overflow");
}

// Start's run sequence gives the listing, the value fields and the error of
// the loop on one thread.
TEST(ParallelRun, StartShowsWhatTheLoopOnOneThreadShows)
{
    setDecimalSeparator('.');
    for (const Case &c : {kCases[0], kCases[4], kCases[7], kCases[8]}) {
        SCOPED_TRACE(c.what);
        RunVariables run;
        RecordingRun shown('.');
        const Outcome one = singleThreaded(c, true);
        const std::string error = startRun(
            run,
            {FloatToStr(c.x0, '.'), FloatToStr(c.x1, '.'), IntToStr(c.n), FloatToStr(c.h, '.')},
            true, shown);
        EXPECT_EQ(error, one.error);
        EXPECT_TRUE(shown.listing == one.listing);
        EXPECT_EQ(shown.valueX, FloatToStr(one.last.x, '.'));
        EXPECT_EQ(shown.valueF, FloatToStr(one.last.f, '.'));
        if (!error.empty()) {
            EXPECT_TRUE(sameBits(run.X, one.run.X));
            EXPECT_TRUE(sameBits(run.Diff1, one.run.Diff1));
            EXPECT_TRUE(sameBits(run.Diff2, one.run.Diff2));
        }
    }
}

// Esc during a long run: the run stops where it is, with no box; the arrays
// are released and the status line says so. Input that came during the run
// is held and then dropped with the run: neither the key typed into a field
// nor an Alt+S (which would start the next run at once) takes effect, and a
// menu command does not start meanwhile.
TEST(ParallelRun, EscCancelsARunAndDropsTheInputItHeld)
{
    setDecimalSeparator('.');
    TForm1 form;
    form.show();
    QApplication::processEvents();
    form.GridN->setText(QStringLiteral("20000000"));
    form.Mesh->end(false); // a key typed into Mesh goes after its text
    ModalWatcher watcher([](QWidget *box) { box->close(); });
    bool progressShown = false;
    int runs = 0;
    QObject::connect(form.Start1, &QAction::triggered, [&] { ++runs; });
    std::chrono::steady_clock::time_point escPosted;
    // The first timer fires once the run handles events: it has begun.
    QTimer::singleShot(0, &form, [&] {
        QCoreApplication::postEvent(form.Mesh, new QKeyEvent(QEvent::KeyPress, Qt::Key_7,
                                                             Qt::NoModifier, QStringLiteral("7")));
        QCoreApplication::postEvent(form.Mesh, new QKeyEvent(QEvent::KeyPress, Qt::Key_S,
                                                             Qt::AltModifier, QStringLiteral("s")));
        form.About1->trigger(); // would open the About box
        QTimer::singleShot(600, &form, [&] {
            progressShown = form.StatusBar1->progressBar()->isVisible();
            EXPECT_EQ(form.Mesh->text(), QStringLiteral("0.001")); // held
            QCoreApplication::postEvent(
                form.Memo1, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
            escPosted = std::chrono::steady_clock::now();
        });
    });
    form.Start1->trigger();
    const auto took = std::chrono::steady_clock::now() - escPosted;
    EXPECT_EQ(form.StatusBar1->SimpleText(), QStringLiteral("Calculations cancelled"));
    // Far more than the run needs to stop, for a busy machine.
    EXPECT_LT(took, std::chrono::seconds(2));
    EXPECT_TRUE(progressShown);
    EXPECT_FALSE(form.StatusBar1->progressBar()->isVisible());
    EXPECT_EQ(form.Run.Diff1.capacity(), 0u);
    EXPECT_EQ(form.Run.Diff2.capacity(), 0u);
    // No plot: the plot step was skipped, the axis labels stay blank.
    EXPECT_EQ(form.L_D1max->text(), QStringLiteral("          "));
    // Once the event loop runs again, nothing that was held arrives.
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    EXPECT_EQ(form.Mesh->text(), QStringLiteral("0.001"));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(form.StatusBar1->SimpleText(), QStringLiteral("Calculations cancelled"));
    EXPECT_EQ(watcher.seen(), 0);
}

// Input during a run that ends by itself waits for its end and then arrives
// in its order: a key typed into a field, and text dragged onto the listing.
// The drop is taken as a copy (the place it came from keeps its text) and
// lands in the listing only after the run.
TEST(ParallelRun, InputHeldDuringARunFollowsItsEnd)
{
    setDecimalSeparator('.');
    TForm1 form;
    form.show();
    QApplication::processEvents();
    form.GridN->setText(QStringLiteral("3000000"));
    form.Mesh->end(false);
    QMimeData dragged;
    dragged.setText(QStringLiteral("dropped"));
    QWidget *target = form.Memo1->viewport();
    const QPoint at(10, 10);
    Qt::DropAction enterAction = Qt::IgnoreAction, dropAction = Qt::IgnoreAction;
    bool enterAccepted = false, dropAccepted = false;
    QString listingDuringRun = QStringLiteral("unread"), meshDuringRun;
    QTimer::singleShot(0, &form, [&] {
        QCoreApplication::postEvent(form.Mesh, new QKeyEvent(QEvent::KeyPress, Qt::Key_7,
                                                             Qt::NoModifier, QStringLiteral("7")));
        const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
        QDragEnterEvent enter(at, offered, &dragged, Qt::LeftButton, Qt::NoModifier);
        enter.setDropAction(Qt::MoveAction);
        QCoreApplication::sendEvent(target, &enter);
        enterAccepted = enter.isAccepted();
        enterAction = enter.dropAction();
        QDropEvent drop(QPointF(at), offered, &dragged, Qt::LeftButton, Qt::NoModifier);
        drop.setDropAction(Qt::MoveAction);
        QCoreApplication::sendEvent(target, &drop);
        dropAccepted = drop.isAccepted();
        dropAction = drop.dropAction();
        QApplication::processEvents();
        listingDuringRun = form.Memo1->toPlainText();
        meshDuringRun = form.Mesh->text();
    });
    form.Start1->trigger();
    EXPECT_EQ(form.StatusBar1->SimpleText(), QStringLiteral("Now you could change the parameters"));
    EXPECT_TRUE(enterAccepted);
    EXPECT_EQ(enterAction, Qt::CopyAction);
    EXPECT_TRUE(dropAccepted);
    EXPECT_EQ(dropAction, Qt::CopyAction);
    EXPECT_EQ(listingDuringRun, QString());
    EXPECT_EQ(meshDuringRun, QStringLiteral("0.001"));
    EXPECT_EQ(form.Memo1->toPlainText(), QString()); // hidden results
    QApplication::processEvents();
    EXPECT_EQ(form.Mesh->text(), QStringLiteral("0.0017"));
    EXPECT_EQ(form.Memo1->toPlainText(), QStringLiteral("dropped"));
}

// The address space the process holds now, in bytes.
std::uint64_t addressSpaceNow()
{
    std::FILE *statm = std::fopen("/proc/self/statm", "r");
    unsigned long pages = 0;
    if (!statm || std::fscanf(statm, "%lu", &pages) != 1)
        std::_Exit(3);
    std::fclose(statm);
    return std::uint64_t(pages) * std::uint64_t(sysconf(_SC_PAGESIZE));
}

void limitAddressSpace(std::uint64_t bytes)
{
    rlimit limit{};
    getrlimit(RLIMIT_AS, &limit);
    limit.rlim_cur = rlim_t(bytes);
    setrlimit(RLIMIT_AS, &limit);
}

// Start, chosen from the menu, under an address-space limit of what the
// process holds now and `room` bytes more: the error box must appear with
// "Out of memory." (neither a crash nor a hang nor a run that completes), the
// listing keeps what it showed, and the window still works afterwards: a
// default run completes. The rows are runs whose arrays fit, with little or
// nothing to spare, and a shown run whose listing outgrows the room.
TEST(ParallelRun, ShortOfMemoryStartEndsInTheOutOfMemoryBox)
{
#if SLOPEWISE_ASAN()
    GTEST_SKIP() << "AddressSanitizer reserves address space beyond any limit";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    constexpr std::uint64_t kMiB = std::uint64_t(1) << 20;
    const struct Row
    {
        const char *what;
        std::int32_t n;
        bool shown;
        std::uint64_t room; // beyond the two arrays
        bool listed;        // the run showed points before it ended
    } rows[] = {
        {"hidden, arrays only", 20000000, false, 0, false},
        {"hidden, arrays and a little", 20000000, false, 16 * kMiB, false},
        {"hidden, arrays and a thread's stack", 20000000, false, 40 * kMiB, false},
        {"shown, arrays and a little", 20000000, true, 16 * kMiB, false},
        {"shown, the listing outgrows the room", 4000000, true, 512 * kMiB, true},
    };
    setDecimalSeparator('.');
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        TForm1 form;
        form.show();
        QApplication::processEvents();
        form.GridN->setText(QString::number(row.n));
        form.CheckBox1->setChecked(!row.shown);
        EXPECT_EXIT(
            {
                // A hang fails the row instead of the whole test run.
                alarm(60);
                const std::uint64_t arrays = 2 * (std::uint64_t(row.n) + 1) * sizeof(double);
                limitAddressSpace(addressSpaceNow() + arrays + row.room);
                std::string box;
                {
                    ModalWatcher watcher([&](QWidget *modal) {
                        if (auto *message = qobject_cast<QMessageBox *>(modal))
                            box = message->text().toStdString();
                        modal->close();
                    });
                    form.Start1->trigger();
                }
                const bool kept = !row.listed || form.Memo1->toPlainText().startsWith(QLatin1String(
                                                     "f' : 0.9999998  1.0000000  0.0000001667\n"));
                const bool released =
                    form.Run.Diff1.capacity() == 0 && form.Run.Diff2.capacity() == 0;
                form.GridN->setText(QStringLiteral("500"));
                form.Start1->trigger();
                const bool usable = form.StatusBar1->SimpleText() ==
                                    QLatin1String("Now you could change the parameters");
                std::fprintf(stderr, "%s: box '%s', listing kept %d, released %d, usable %d\n",
                             row.what, box.c_str(), int(kept), int(released), int(usable));
                std::_Exit(box == "Out of memory." && kept && released && usable ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
#endif
}

// A worker whose listing cannot have its memory ends the run with the
// error of a failed allocation, raised by finish() on the caller's thread,
// instead of ending the program. The chunks are large, so that the worker's
// thread starts within the limit and the listing of its chunk does not fit.
TEST(ParallelRun, AWorkerShortOfMemoryFailsTheRun)
{
#if SLOPEWISE_ASAN()
    GTEST_SKIP() << "AddressSanitizer reserves address space beyond any limit";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    RunVariables run = prepared({"a chunk's listing beyond the limit", 0, 10, 2000000, 1e-3});
    EXPECT_EXIT(
        {
            limitAddressSpace(addressSpaceNow() + (std::uint64_t(40) << 20));
            std::string error;
            try {
                ParallelRun work(run, true, '.', 1, 1000000);
                ParallelRun::Shown shown;
                while (!work.wait(std::chrono::milliseconds(10)) || work.takeShown(shown, 1 << 20))
                    shown.lines.clear();
                work.finish();
            } catch (const std::exception &e) {
                error = errorMessage(e);
            }
            std::fprintf(stderr, "error '%s'\n", error.c_str());
            std::_Exit(error == "Out of memory" ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
#endif
}
