#include "windows/Accessibility.h"

#include "assets/TImage.h"
#include "windows/Controls.h"
#include "windows/Unit1.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>

namespace {
// Where a control keeps the value it shows.
constexpr char ValueProperty[] = "morvaniShownValue";

// A picture or a text of the game. What it is depends on its screen now:
// listed as active it is a button (picture) or a link (text) with a press
// action; otherwise a picture or a static text. Everything is read at the
// moment a screen reader asks, so a control is right whatever was made first.
class ControlAccessible final : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    ControlAccessible(QWidget* control, QAccessible::Role passive)
        : QAccessibleWidget(control, passive), passive_(passive) {}

    QAccessible::Role role() const override {
        if (Active())
            return Link() ? QAccessible::Link : QAccessible::Button;
        return passive_;
    }

    QString text(QAccessible::Text kind) const override {
        QString text = QAccessibleWidget::text(kind);
        if (kind == QAccessible::Name && text.isEmpty())
            if (const auto* label = qobject_cast<const QLabel*>(widget()))
                text = label->text();
        if (kind == QAccessible::Value)
            text = Value().toString();
        return text;
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        if (const TFocusFrame* frame = Frame()) {
            if (Active())
                state.focusable = true;
            if (frame->Follows(*widget()))
                state.focused = true;
        }
        return state;
    }

    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        if (Active())
            names.prepend(pressAction());
        return names;
    }

    void doAction(const QString& action) override {
        if (action != pressAction() || !Active()) {
            QAccessibleWidget::doAction(action);
            return;
        }
        // Later, from the message loop: a press may open a modal screen,
        // which must not keep the screen reader's call waiting.
        QPointer<QWidget> control = widget();
        QMetaObject::invokeMethod(
            control,
            [control] {
                if (auto* image = qobject_cast<TImage*>(control))
                    emit image->clicked();
                else if (auto* label = qobject_cast<TLabel*>(control))
                    emit label->clicked();
            },
            Qt::QueuedConnection);
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface && Value().isValid())
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // A shown value is the game's to change, not the player's. A text (the
    // pause notice) is its value as text; AT-SPI reads the number alone.
    QVariant currentValue() const override { return Value(); }
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return {}; }
    QVariant minimumValue() const override { return {}; }
    QVariant minimumStepSize() const override { return {}; }

private:
    bool Link() const { return qobject_cast<const QLabel*>(widget()) != nullptr; }
    bool Active() const {
        const auto* screen = qobject_cast<const TScreen*>(widget()->window());
        return screen && screen->IsActive(*widget());
    }
    const TFocusFrame* Frame() const { return widget()->window()->findChild<const TFocusFrame*>(); }
    QVariant Value() const { return widget()->property(ValueProperty); }

    QAccessible::Role passive_;
};

QAccessibleInterface* GameControls(const QString& className, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return nullptr;
    if (className == QLatin1String("TImage"))
        return new ControlAccessible(widget, QAccessible::Graphic);
    if (className == QLatin1String("TLabel"))
        return new ControlAccessible(widget, QAccessible::StaticText);
    // A window of its own, not a filler.
    if (className == QLatin1String("TForm1"))
        return new QAccessibleWidget(widget, QAccessible::Window);
    return nullptr;
}
} // namespace

namespace Accessibility {

void Install() {
    static const bool installed = [] {
        QAccessible::installFactory(GameControls);
        return true;
    }();
    static_cast<void>(installed);
}

void ShowValue(QWidget& control, const QVariant& value) {
    if (control.property(ValueProperty) == value)
        return;
    control.setProperty(ValueProperty, value);
    if (value.typeId() != QMetaType::Int)
        control.setAccessibleDescription(value.toString());
    QAccessibleValueChangeEvent changed(&control, value);
    QAccessible::updateAccessibility(&changed);
}

} // namespace Accessibility
