#include "windows/Controls.h"

#include "assets/Style.h"
#include "windows/Accessibility.h"

#include <QAccessible>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <utility>

TLabel::TLabel(QWidget* parent) : QLabel(parent) {
    setMouseTracking(true);
}

void TLabel::mousePressEvent(QMouseEvent* event) {
    click_.Pressed(*event);
    event->accept();
}

void TLabel::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (click_.Released(*event, rect()))
        emit clicked();
}

void TLabel::mouseMoveEvent(QMouseEvent* event) {
    event->accept(); // the screen's hover filter has seen it
}

void TEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    // Back from its own context menu the edit never lost the focus for the
    // player: the selection stays as it was.
    if (event->reason() == Qt::PopupFocusReason)
        return;
    selectAll();
    focusedByPress_ = event->reason() == Qt::MouseFocusReason;
}

void TEdit::focusOutEvent(QFocusEvent* event) {
    focusedByPress_ = false;
    QLineEdit::focusOutEvent(event);
}

void TEdit::mousePressEvent(QMouseEvent* event) {
    if (std::exchange(focusedByPress_, false) && event->button() == Qt::LeftButton) {
        event->accept();
        return;
    }
    QLineEdit::mousePressEvent(event);
}

namespace {
// Room between the element and the line, and the line's width.
constexpr int FocusGap = 1;
constexpr int FocusLine = 2;
} // namespace

TFocusFrame::TFocusFrame(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
}

void TFocusFrame::Follow(QWidget& element) {
    const int margin = FocusGap + FocusLine;
    setGeometry(element.geometry().adjusted(-margin, -margin, margin, margin));
    raise();
    show();
    followed_ = &element;
    // Qt tells the focus moves it makes itself; a painted focus is the
    // frame's to tell.
    if (!element.hasFocus()) {
        QAccessibleEvent focus(&element, QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
    }
}

void TFocusFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(Style::Navy), FocusLine));
    painter.setBrush(Qt::NoBrush);
    const qreal half = FocusLine / 2.0;
    painter.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), 4, 4);
}

TLabel* MakeLabel(QWidget* parent, const QString& text, QPoint position, const QFont& font) {
    auto* label = new TLabel(parent);
    label->setFont(font);
    label->move(position);
    SetLabelText(*label, text);
    return label;
}

void SetLabelText(QLabel& label, const QString& text) {
    label.setText(text);
    ShrinkUntil(label, [&label] {
        label.adjustSize();
        const QWidget* parent = label.parentWidget();
        const int room = parent ? std::min(label.maximumWidth(), parent->width() - label.x())
                                : label.maximumWidth();
        return label.sizeHint().width() <= room;
    });
}

namespace {
// Where a control keeps its designed font while a smaller one is shown.
constexpr char DesignedFontProperty[] = "morvaniDesignedFont";
constexpr int SmallestPixelSize = 8;
} // namespace

void ShrinkUntil(QWidget& control, const std::function<bool()>& fits) {
    const QVariant designed = control.property(DesignedFontProperty);
    if (designed.isValid()) {
        control.setFont(designed.value<QFont>());
        control.setProperty(DesignedFontProperty, QVariant());
    }
    if (fits())
        return;
    QFont font = control.font();
    if (font.pixelSize() <= SmallestPixelSize)
        return;
    control.setProperty(DesignedFontProperty, font);
    do {
        font.setPixelSize(font.pixelSize() - 1);
        control.setFont(font);
    } while (!fits() && font.pixelSize() > SmallestPixelSize);
}

bool Shrunk(const QWidget& control) {
    return control.property(DesignedFontProperty).isValid();
}

TScreen::TScreen(QWidget* parent, const QString& caption, QSize clientSize, Frame frame)
    : QDialog(parent), frame_(frame) {
    Accessibility::Install();
#ifdef Q_OS_WIN
    // Windows gives a tool window no taskbar button and no Alt+Tab entry, and
    // between games the level screen is the program's only window: there the
    // screens have a plain caption, still without buttons.
    constexpr Qt::WindowType ToolFrame = Qt::Dialog;
#else
    constexpr Qt::WindowType ToolFrame = Qt::Tool;
#endif
    Qt::WindowFlags flags = Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    flags |=
        frame == Frame::ToolWindowNoButtons ? ToolFrame : (Qt::Dialog | Qt::WindowCloseButtonHint);
    setWindowFlags(flags);
    setWindowTitle(caption);
    setFixedSize(clientSize);
    setFont(Style::SansSerif(11));
    setMouseTracking(true);
}

void TScreen::reject() {
    if (frame_ == Frame::CloseButtonOnly)
        QDialog::reject();
}

void TScreen::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Centred the first time; from then on the screen reappears where the
    // player left it (Qt would centre it anew at every showing).
    setAttribute(Qt::WA_Moved);
}

void TScreen::keyPressEvent(QKeyEvent* event) {
    const bool returnKey = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    // A key held down since before the screen opened does not choose for the player.
    if (returnKey && plain && !event->isAutoRepeat() && returnAction_) {
        returnAction_();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TScreen::OnReturnKey(std::function<void()> action) {
    returnAction_ = std::move(action);
}

void TScreen::WatchHover(std::vector<HoverText> active, QWidget* background, QLabel* label) {
    active_ = std::move(active);
    background_ = background;
    hoverLabel_ = label;
    for (const HoverText& row : active_) {
        row.element->installEventFilter(this);
        row.element->setAccessibleName(row.spokenName);
        if (!row.text.isEmpty())
            row.element->setAccessibleDescription(row.text);
    }
    background_->installEventFilter(this);
}

bool TScreen::IsActive(const QWidget& element) const {
    return std::any_of(active_.begin(), active_.end(),
                       [&element](const HoverText& row) { return row.element == &element; });
}

bool TScreen::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::MouseMove)
        return QDialog::eventFilter(watched, event);
    const auto row = std::find_if(active_.begin(), active_.end(),
                                  [watched](const HoverText& r) { return r.element == watched; });
    if (row != active_.end() || watched == background_) {
        const bool over = row != active_.end();
        setCursor(over ? Qt::PointingHandCursor : Qt::ArrowCursor);
        if (hoverLabel_)
            SetLabelText(*hoverLabel_, over ? row->text : QString());
    }
    return QDialog::eventFilter(watched, event);
}
