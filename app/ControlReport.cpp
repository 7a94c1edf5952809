#include "app/ControlReport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <cstdio>

namespace {
// The name a script knows a control by; empty for widgets it does not need.
QString ControlName(const QWidget& widget) {
    const QString name = widget.objectName();
    if (!name.isEmpty())
        return name.startsWith(QLatin1String("qt_")) ? QString() : name;
    if (const auto* button = qobject_cast<const QAbstractButton*>(&widget))
        return button->text().remove(QLatin1Char('&'));
    return QString();
}

void ReportControls(const QWidget& window) {
    QByteArray lines;
    const QList<QWidget*> children = window.findChildren<QWidget*>();
    for (const QWidget* control : children) {
        const QString name = ControlName(*control);
        if (name.isEmpty() || control->window() != &window || !control->isVisible())
            continue;
        const QPoint origin = window.geometry().topLeft() + control->mapTo(&window, QPoint());
        lines += QStringLiteral("control\t%1\t%2\t%3 %4 %5 %6\n")
                     .arg(window.windowTitle(), name)
                     .arg(origin.x())
                     .arg(origin.y())
                     .arg(control->width())
                     .arg(control->height())
                     .toUtf8();
    }
    std::fputs(lines.constData(), stderr);
    std::fflush(stderr);
}

// Application-wide, so that every window is covered, the message boxes too.
class ControlReport final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            // After the window has handled its showing: a dialog takes its
            // place on the screen only then.
            if (widget->isWindow())
                QMetaObject::invokeMethod(
                    widget, [widget] { ReportControls(*widget); }, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }
};
} // namespace

void ReportControlsIfAsked(QApplication& app) {
    if (qEnvironmentVariableIsSet("MORVANI_REPORT_CONTROLS"))
        app.installEventFilter(new ControlReport(&app));
}
