#pragma once
// Start-up probes: prints "shown" right after the first paint of the watched
// window and ends the process there, since start-up is measured, not
// teardown. Shared by the plain window program and the game's probe.

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <functional>

class FirstPaintReporter final : public QObject {
public:
    explicit FirstPaintReporter(std::function<bool(const QWidget*)> watched)
        : watched_(std::move(watched)) {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() != QEvent::Paint || reported_ || !object->isWidgetType())
            return false;
        if (!watched_(static_cast<QWidget*>(object)->window()))
            return false;
        reported_ = true;
        // After this paint and the rest of its pass (on X: the frame sent), as
        // the player sees it.
        QTimer::singleShot(0, [] {
            std::fputs("shown\n", stdout);
            std::fflush(stdout);
            std::_Exit(0);
        });
        return false;
    }

private:
    std::function<bool(const QWidget*)> watched_;
    bool reported_ = false;
};
