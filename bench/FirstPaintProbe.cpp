// SPDX-License-Identifier: GPL-3.0-or-later
// Benchmark-only probe linked into the two start-up programs (the window and its floor): it
// reports when the first top-level window has been painted, with the peak resident memory at that
// moment, and then ends the program.
//
// It hooks in through Q_COREAPP_STARTUP_FUNCTION, which Qt runs inside the application object's
// constructor, so the program's own main() and code path stay exactly as shipped: the probe only
// watches events and never handles one. The report goes to standard output as
//   velmarin-first-paint <CLOCK_MONOTONIC ns> <VmHWM kB>
// and the runner (StartupRunner.cpp) subtracts the time it took just before creating the process.
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

long PeakResidentKb() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr)
        return -1;
    long kb = -1;
    char line[256];
    while (std::fgets(line, sizeof line, status) != nullptr) {
        if (std::strncmp(line, "VmHWM:", 6) == 0) {
            kb = std::strtol(line + 6, nullptr, 10);
            break;
        }
    }
    std::fclose(status);
    return kb;
}

long long MonotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

class TFirstPaintProbe : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!seen_ && event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isWindow()) {
            seen_ = true;
            // The window's paint event comes first in a repaint; its children and the flush of
            // the finished picture to the screen follow within the same event. A queued call runs
            // once that event is over, so the time taken there is that of a window shown whole.
            QMetaObject::invokeMethod(this, &TFirstPaintProbe::Report, Qt::QueuedConnection);
        }
        return false;
    }

private:
    void Report() {
        const long long now = MonotonicNs();
        std::printf("velmarin-first-paint %lld %ld\n", now, PeakResidentKb());
        std::fflush(stdout);
        QCoreApplication::exit(0);
    }

    bool seen_ = false;
};

void InstallFirstPaintProbe() {
    QCoreApplication* app = QCoreApplication::instance();
    app->installEventFilter(new TFirstPaintProbe(app));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallFirstPaintProbe)
