#pragma once
// Start-up probes: prints "shown" right after the first paint of the watched
// window and ends the process there, since start-up is measured, not
// teardown. Shared by the plain window program and the game's probe.

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <functional>

class FirstPaintReporter final : public QObject {
    static constexpr QEvent::Type Shown = QEvent::User;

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
        // the player sees it, and before any work the program queued behind it.
        QCoreApplication::postEvent(this, new QEvent(Shown), Qt::HighEventPriority);
        return false;
    }

    bool event(QEvent* event) override {
        if (event->type() != Shown)
            return QObject::event(event);
        std::fputs("shown\n", stdout);
        std::fflush(stdout);
        std::_Exit(0);
    }

private:
    std::function<bool(const QWidget*)> watched_;
    bool reported_ = false;
};
