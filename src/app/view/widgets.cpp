/*
 * Custom widgets for the window, each refining Qt's event handling for one job: a label that
 * behaves as a link, edit fields and buttons that pass arrow keys, clicks and drop-downs to the
 * form model, a two-arrow stepper that repeats while held, a hidden notice that speaks messages,
 * and bevelled lines. Most widgets report through optional callback members, each checked before
 * it is called. The line edit tracks whether its selection was made by the user or by itself, so
 * the model can tell typing-over from a deliberate selection.
 */
#include "app/view/widgets.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <QTimer>

namespace tolvane::view {

// Only a left press inside the label arms the click; other buttons keep the label's default
// handling.
void ClickLabel::mousePressEvent(QMouseEvent* event) {
    // A label ignores presses by default, and then never sees the release.
    if (event->button() != Qt::LeftButton) return QLabel::mousePressEvent(event);
    pressed_ = true;
    event->accept();
}

void ClickLabel::mouseReleaseEvent(QMouseEvent* event) {
    // A click needs both press and release with the left button, and the release inside the label.
    // So dragging off the label before letting go cancels the click.
    const bool click = pressed_ && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    // Only a left release disarms, so a right click in between does not cancel a pending left
    // click.
    if (event->button() == Qt::LeftButton) pressed_ = false;
    if (!click) return QLabel::mouseReleaseEvent(event);
    event->accept();
    if (onClick) onClick();
}

void ClickLabel::keyPressEvent(QKeyEvent* event) {
    // The keypad modifier is masked out, so Enter on the keypad counts as a plain key while
    // Ctrl+Enter does not.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            // Return, Enter and Space activate only a label marked as a link; otherwise the key
            // reaches QLabel unchanged.
            if (link && plain && onClick) {
                event->accept();
                onClick();
                return;
            }
            break;
        default:
            break;
    }
    QLabel::keyPressEvent(event);
}

void ClickLabel::paintEvent(QPaintEvent* event) {
    QLabel::paintEvent(event);
    if (!hasFocus()) return;
    // Around the text, where the underline is, rather than around the whole box.
    QStyleOptionFocusRect frame;
    frame.initFrom(this);
    // The bounding rect follows the label's alignment inside its contents rect, so the frame
    // tracks where the text is actually drawn.
    const QRect text = fontMetrics().boundingRect(contentsRect(), int(alignment()), this->text());
    // The frame is widened by one pixel at each side and one below to take in the underline, then
    // clipped so it never falls outside the widget.
    frame.rect = text.adjusted(-1, 0, 1, 1).intersected(rect());
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, &painter, this);
}

ModelLineEdit::ModelLineEdit(QWidget* parent) : QLineEdit(parent) {
    // A selection change caused by the user clears the mark that the selection was the field's
    // own; changes while selectingByItself_ is set leave it as it was.
    connect(this, &QLineEdit::selectionChanged, this, [this] {
        if (!selectingByItself_) selectedByItself_ = false;
    });
}

void ModelLineEdit::mouseReleaseEvent(QMouseEvent* event) {
    QLineEdit::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        onClick)
        onClick();
}

void ModelLineEdit::keyPressEvent(QKeyEvent* event) {
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    // Plain Up and Down go to the model for stepping instead of moving the cursor; with no
    // callback set they reach QLineEdit.
    if (onArrowKey && plain && (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)) {
        event->accept();
        onArrowKey(event->key() == Qt::Key_Up ? Arrow::Up : Arrow::Down);
        return;
    }
    const QString typed = event->text();
    // A printable character replaces the selection, so that change counts as the field's own and
    // does not clear selectedByItself_.
    selectingByItself_ = !typed.isEmpty() && typed.front().isPrint();
    QLineEdit::keyPressEvent(event);
    selectingByItself_ = false;
}

void ModelLineEdit::focusInEvent(QFocusEvent* event) {
    // The selection is sampled before focusing so that only a selection Qt adds on focus-in, such
    // as on tabbing in, is marked as the field's own.
    const bool selected = hasSelectedText();
    selectingByItself_ = true;
    QLineEdit::focusInEvent(event);
    selectingByItself_ = false;
    if (!selected && hasSelectedText()) selectedByItself_ = true;
}

void ModelLineEdit::focusOutEvent(QFocusEvent* event) {
    selectingByItself_ = true;
    QLineEdit::focusOutEvent(event);
    selectingByItself_ = false;
}

void ModelLineEdit::selectToTypeOver() {
    selectingByItself_ = true;
    selectAll();
    selectingByItself_ = false;
    selectedByItself_ = true;
}

void ModelRadioButton::keyPressEvent(QKeyEvent* event) {
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
            // Any plain arrow key hands the choice to the model, which keeps the pairing, instead
            // of letting Qt move focus among radio buttons.
            if (plain && onArrowKey) {
                event->accept();
                onArrowKey();
                return;
            }
            break;
        default:
            break;
    }
    QRadioButton::keyPressEvent(event);
}

void ModelComboBox::showPopup() {
    if (onDropDown) onDropDown();
    QComboBox::showPopup();
}

void ModelComboBox::keyPressEvent(QKeyEvent* event) {
    // stepping_ is true only while a key acts on the closed box, so the current item changes by
    // keyboard steps rather than through the popup list.
    stepping_ = !view()->isVisible();
    QComboBox::keyPressEvent(event);
    stepping_ = false;
}

UpDownWidget::UpDownWidget(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    repeat_.setSingleShot(true);
    // The timer is single-shot and restarted after each step, so a slow onArrow never queues a
    // backlog of steps.
    connect(&repeat_, &QTimer::timeout, this, [this] {
        // A modal box opened by an arrow swallows the release; a button no longer held ends the
        // repeat rather than stepping on by itself.
        if (!(QGuiApplication::mouseButtons() & Qt::LeftButton)) return release();
        fire();
        // fire may have released the arrow, for instance through hideEvent, so the repeat restarts
        // only if an arrow is still held.
        if (held_) repeat_.start(repeatIntervalMs);
    });
}

QRect UpDownWidget::half(Arrow arrow) const {
    // The upper half gets the rounded-down share: at height 21 the up arrow is rows 0 to 9 and the
    // down arrow rows 10 to 20.
    const int upper = height() / 2;
    return arrow == Arrow::Up ? QRect(0, 0, width(), upper)
                              : QRect(0, upper, width(), height() - upper);
}

std::optional<Arrow> UpDownWidget::arrowAt(const QPoint& point) const {
    for (Arrow arrow : {Arrow::Up, Arrow::Down}) {
        if (half(arrow).contains(point)) return arrow;
    }
    return std::nullopt;
}

void UpDownWidget::fire() {
    // The timer stops before the callback, so a step that opens a modal box cannot be followed by
    // a timer step while the box is open.
    repeat_.stop();
    // A held arrow steps only while the pointer is still over it, as a push button acts only under
    // the pointer.
    if (held_ && overHeld_ && onArrow) onArrow(*held_);
}

void UpDownWidget::release() {
    held_.reset();
    repeat_.stop();
    update();
}

void UpDownWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    held_ = arrowAt(event->position().toPoint());
    if (!held_) return;
    overHeld_ = true;
    update();
    fire();
    // The first step comes at once; repeating waits repeatDelayMs, then continues every
    // repeatIntervalMs.
    if (held_) repeat_.start(repeatDelayMs);
}

void UpDownWidget::mouseMoveEvent(QMouseEvent* event) {
    if (!held_) return;
    const bool over = arrowAt(event->position().toPoint()) == held_;
    // Repaint only when the pointer crosses onto or off the held arrow.
    if (over == overHeld_) return;
    overHeld_ = over;
    update();
}

void UpDownWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) release();
}

// Hiding drops the hold, so a shown-again stepper never resumes repeating from a press it will not
// see released.
void UpDownWidget::hideEvent(QHideEvent*) { release(); }

void UpDownWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    for (Arrow arrow : {Arrow::Up, Arrow::Down}) {
        QStyleOptionButton panel;
        panel.initFrom(this);
        panel.rect = half(arrow);
        const bool down = held_ == arrow && overHeld_;
        panel.state |= down ? QStyle::State_Sunken : QStyle::State_Raised;
        style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &panel, &painter, this);

        QStyleOption mark;
        mark.initFrom(this);
        // The arrow mark is inset three pixels at the sides and two at top and bottom, and shifts
        // one pixel down-right while pressed.
        mark.rect = half(arrow).adjusted(3, 2, -3, -2);
        if (down) mark.rect.translate(1, 1);
        style()->drawPrimitive(
            arrow == Arrow::Up ? QStyle::PE_IndicatorArrowUp : QStyle::PE_IndicatorArrowDown, &mark,
            &painter, this);
    }
}

NoticeWidget::NoticeWidget(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    // The notice takes no space, no focus and no mouse input; only its accessible name carries
    // anything.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    resize(0, 0);
    hide();
}

SpokenNotice::SpokenNotice(QWidget* window) : QObject(window), window_(window) {
    if constexpr (QT_VERSION < QT_VERSION_CHECK(6, 8, 0)) {
        // Enough that a reader behind by a burst of messages still finds each one's own text.
        for (int i = 0; i < 8; ++i) notices_.push_back(new NoticeWidget(window_));
    }
}

void SpokenNotice::say(const QString& message) {
    message_ = message;
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    QAccessibleAnnouncementEvent announcement(window_, message);
    QAccessible::updateAccessibility(&announcement);
#else
    NoticeWidget* notice = notices_[next_];
    // The eight notices are used in turn, so a notice is reused only after seven later messages.
    next_ = (next_ + 1) % notices_.size();
    // Gone at once, it is never found by a reader's review of the window as a stale copy of a
    // result.
    if (notice->isVisible()) notice->hide();
    notice->setAccessibleName(message);
    notice->show();
    // The hide is queued to the next pass of the event loop, so the notice is shown just long
    // enough for Qt to tell a reader.
    QTimer::singleShot(0, notice, [notice] { notice->hide(); });
#endif
    if (onSaid) onSaid(message);
}

BevelWidget::BevelWidget(BevelShape shape, QWidget* parent) : QWidget(parent), shape_(shape) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void BevelWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor light = palette().color(QPalette::Light);
    const QColor shadow = palette().color(QPalette::Dark);
    const int right = width() - 1, bottom = height() - 1;
    auto line = [&painter](const QColor& color, int x1, int y1, int x2, int y2) {
        painter.setPen(color);
        painter.drawLine(x1, y1, x2, y2);
    };
    // Two-colour outline: first colour on the top and left edges, second on the bottom and right.
    auto outline = [&line](const QColor& topLeft, const QColor& bottomRight, QRect box) {
        line(topLeft, box.left(), box.top(), box.right(), box.top());
        line(topLeft, box.left(), box.top(), box.left(), box.bottom());
        line(bottomRight, box.left(), box.bottom(), box.right(), box.bottom());
        line(bottomRight, box.right(), box.top(), box.right(), box.bottom());
    };
    switch (shape_) {
        case BevelShape::None:
            break;
        case BevelShape::SunkenBox:
            outline(shadow, light, rect());
            break;
        case BevelShape::RaisedFrame:
            // Shadow outline at the top-left, then a light outline one pixel down and right,
            // giving a two-line frame where the inner lines are light.
            outline(shadow, shadow, QRect(0, 0, width() - 1, height() - 1));
            outline(light, light, QRect(1, 1, width() - 1, height() - 1));
            break;
        case BevelShape::RaisedTopLine:
            // Each single line is two pixels: light then shadow, running top to bottom or left to
            // right.
            line(light, 0, 0, right, 0);
            line(shadow, 0, 1, right, 1);
            break;
        case BevelShape::RaisedBottomLine:
            line(light, 0, bottom - 1, right, bottom - 1);
            line(shadow, 0, bottom, right, bottom);
            break;
        case BevelShape::RaisedLeftLine:
            line(light, 0, 0, 0, bottom);
            line(shadow, 1, 0, 1, bottom);
            break;
        case BevelShape::RaisedRightLine:
            line(light, right - 1, 0, right - 1, bottom);
            line(shadow, right, 0, right, bottom);
            break;
    }
}

}  // namespace tolvane::view
