#pragma once

// The few widgets Qt does not have in the shape the window needs. Each reports the user's action
// through a callback and keeps no value of its own: the form model holds every value.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>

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
    using QLineEdit::QLineEdit;
    std::function<void()> onClick;
    std::function<void(Arrow)> onArrowKey;
    // The up-down bound to this edit, read by assistive technology for the number and the range.
    const UpDown* upDown = nullptr;
    // Where the caret is drawn, for assistive technology to place the characters.
    QRect caretRect() const { return cursorRect(); }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

// A pick-only list that raises its drop-down before the items show, and reports an item picked
// with the keys while it is closed, which Qt tells assistive technology nothing of.
class ModelComboBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    std::function<void()> onDropDown;
    std::function<void()> onKeyStep;
    void showPopup() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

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

// Speaks a message through assistive technology without taking the focus and without showing
// anything: it reads as a notification that appears for a moment, and a screen reader speaks a
// notification as it appears. It takes no room and draws nothing.
class SpokenNotice : public QWidget {
    Q_OBJECT
public:
    explicit SpokenNotice(QWidget* parent = nullptr);
    void say(const QString& message);
    // The last message said.
    const QString& message() const { return message_; }
    // Called after each message, for tests.
    std::function<void(const QString&)> onSaid;

private:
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
