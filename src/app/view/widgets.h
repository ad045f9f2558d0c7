#pragma once

// The few widgets Qt does not have in the shape the window needs. Each reports the user's action
// through a callback and keeps no value of its own: the form model holds every value.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "app/controls.h"
#include "app/view/layout.h"

namespace tolvane::view {

// A label or picture that reports a left click: pressed and released inside it. A link is read
// to assistive technology as a link whose one action is that click. A link that the Tab key
// reaches (the view decides which) is also pressed with Enter or Space, and shows a focus frame
// around its text while it has the focus.
class ClickLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
    std::function<void()> onClick;
    bool link = false;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool pressed_ = false;
};

// A line edit that also reports a mouse click in it and hands the up and down arrow keys to its
// up-down, when it has one. With an up-down it reads to assistive technology as one spin box.
class ModelLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit ModelLineEdit(QWidget* parent = nullptr);
    std::function<void()> onClick;
    std::function<void(Arrow)> onArrowKey;
    // The up-down bound to this edit, read by assistive technology for the number and the range.
    const UpDown* upDown = nullptr;
    // Where the caret is drawn, for assistive technology to place the characters.
    QRect caretRect() const { return cursorRect(); }
    // Selects the whole number, to be typed over, as the Tab key does.
    void selectToTypeOver();
    // While the edit changes its selection by itself: the whole number selected as the focus
    // comes, deselected as it goes, replaced by a key typed over it. A reader would say the number
    // a second time and "unselected" at every number typed; the user did not select anything.
    bool selectingByItself() const { return selectingByItself_; }
    // The selection the user made, for assistive technology: none while the number is only
    // selected to be typed over.
    bool userSelection() const { return hasSelectedText() && !selectedByItself_; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool selectingByItself_ = false;
    bool selectedByItself_ = false;
};

// A pick-only list that raises its drop-down before the items show, and tells whether a pick
// is a step of the keys through the list while it is closed.
class ModelComboBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    std::function<void()> onDropDown;
    void showPopup() override;
    // While a key steps the closed list to another item.
    bool steppedByKey() const { return stepping_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool stepping_ = false;
};

// Whether a screen reader hears the new item of a focused list by itself: Qt 6.8 and later tell
// it the new name with the change; before, Qt tells only that the name changed, and a reader
// says nothing, so the window says the item.
inline constexpr bool readerHearsListItems = QT_VERSION >= QT_VERSION_CHECK(6, 8, 0);

// A radio button whose arrow keys select the other button of its pair instead of moving the
// focus on, as radio buttons do on every desktop.
class ModelRadioButton : public QRadioButton {
    Q_OBJECT
public:
    using QRadioButton::QRadioButton;
    std::function<void()> onArrowKey;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// Two arrow buttons bound to an edit. An arrow acts when pressed and repeats while held.
// Assistive technology reaches the arrows through the edit, which reads as a spin box.
class UpDownWidget : public QWidget {
    Q_OBJECT
public:
    explicit UpDownWidget(QWidget* parent = nullptr);
    std::function<void(Arrow)> onArrow;

    static constexpr int repeatDelayMs = 400;
    static constexpr int repeatIntervalMs = 60;
    // Whether a held arrow has its next step pending.
    bool repeating() const { return repeat_.isActive(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QRect half(Arrow arrow) const;
    std::optional<Arrow> arrowAt(const QPoint& point) const;
    void fire();
    void release();

    std::optional<Arrow> held_;
    bool overHeld_ = false;
    QTimer repeat_;
};

// A tab page. It reads to assistive technology as a page named by its tab, so that a reader
// entering it says which page the focus came to.
class TabPage : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
};

// The help text: a read-only memo that a screen reader reads in its readable form.
class HelpText : public QPlainTextEdit {
    Q_OBJECT
public:
    using QPlainTextEdit::QPlainTextEdit;
};

// A notification that appears for a moment, named by a message: a screen reader speaks a
// notification as it appears. It takes no room and draws nothing.
class NoticeWidget : public QWidget {
    Q_OBJECT
public:
    explicit NoticeWidget(QWidget* parent);
};

// Speaks a message through assistive technology without taking the focus and without showing
// anything. Qt 6.8 and later announce it from the window. Before, a notification appears for a
// moment; a reader asks for its name only when it gets to it, so each message has a notification
// of its own, kept until several later messages have been said.
class SpokenNotice : public QObject {
    Q_OBJECT
public:
    explicit SpokenNotice(QWidget* window);
    void say(const QString& message);
    // The last message said.
    const QString& message() const { return message_; }
    // Called after each message, for tests.
    std::function<void(const QString&)> onSaid;

private:
    QWidget* window_;
    std::vector<NoticeWidget*> notices_;
    std::size_t next_ = 0;
    QString message_;
};

// Decoration: a sunken box, a raised frame or one raised line along an edge of its box.
class BevelWidget : public QWidget {
    Q_OBJECT
public:
    BevelWidget(BevelShape shape, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    BevelShape shape_;
};

}  // namespace tolvane::view
