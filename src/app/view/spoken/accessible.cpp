#include "app/view/spoken/accessible.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QHash>
#include <QLatin1StringView>
#include <QSet>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>
#include <functional>

#include "app/view/widgets.h"

namespace tolvane::view {
namespace {

// An action runs after the request has been answered: it may open a modal box, and the reader
// that asked must not wait for the box to close.
void later(QWidget* widget, std::function<void()> action) {
    QTimer::singleShot(0, widget, std::move(action));
}

// The model pairs the buttons, so Qt's own exclusivity is off; Qt would then call them check
// boxes. They read as radio buttons, and toggling one is a click, which goes through the model.
class RadioAccessible : public QAccessibleWidget {
public:
    explicit RadioAccessible(ModelRadioButton* button)
        : QAccessibleWidget(button, QAccessible::RadioButton) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        state.checked = button()->isChecked();
        return state;
    }

    QStringList actionNames() const override {
        QStringList names;
        if (widget()->isEnabled()) names << toggleAction();
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& action) override {
        if (action != toggleAction()) return QAccessibleWidget::doAction(action);
        if (widget()->isEnabled()) button()->animateClick();
    }

    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    ModelRadioButton* button() const { return static_cast<ModelRadioButton*>(widget()); }
};

// The text of a line edit, as Qt's own line edit tells it: what a reader reads, the caret and
// the selection it follows, and the edits it may make, which reach the model as the user's.
class LineEditText : public QAccessibleTextInterface, public QAccessibleEditableTextInterface {
public:
    explicit LineEditText(ModelLineEdit* edit) : edit_(edit) {}

    // The user's selection; a number only selected to be typed over is none.
    void selection(int index, int* start, int* end) const override {
        *start = *end = 0;
        if (index != 0 || !edit_->userSelection()) return;
        *start = static_cast<int>(edit_->selectionStart());
        *end = *start + static_cast<int>(edit_->selectionLength());
    }
    int selectionCount() const override { return edit_->userSelection() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int index) override {
        if (index == 0) edit_->deselect();
    }
    void setSelection(int index, int start, int end) override {
        if (index == 0) edit_->setSelection(start, end - start);
    }

    int cursorPosition() const override { return edit_->cursorPosition(); }
    void setCursorPosition(int position) override { edit_->setCursorPosition(position); }

    QString text(int start, int end) const override {
        return start > end ? QString() : edit_->text().mid(start, end - start);
    }
    // -2 stands for the caret.
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int* start,
                             int* end) const override {
        return QAccessibleTextInterface::textBeforeOffset(caretFor(offset), boundary, start, end);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int* start,
                            int* end) const override {
        return QAccessibleTextInterface::textAfterOffset(caretFor(offset), boundary, start, end);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int* start,
                         int* end) const override {
        return QAccessibleTextInterface::textAtOffset(caretFor(offset), boundary, start, end);
    }
    int characterCount() const override { return static_cast<int>(edit_->text().size()); }

    QRect characterRect(int offset) const override {
        const QString character = text(offset, offset + 1);
        if (character.isEmpty()) return {};
        // Measured from the caret, which the edit places: as far from it as the text between.
        const QString all = edit_->text();
        const QFontMetrics metrics = edit_->fontMetrics();
        const QRect caret = edit_->caretRect();
        const int cursor = edit_->cursorPosition();
        const int left =
            caret.center().x() +
            (offset >= cursor ? metrics.horizontalAdvance(all.mid(cursor, offset - cursor))
                              : -metrics.horizontalAdvance(all.mid(offset, cursor - offset)));
        const QRect box(left, caret.top(), metrics.horizontalAdvance(character), caret.height());
        return box.translated(edit_->mapToGlobal(QPoint(0, 0)));
    }
    int offsetAtPoint(const QPoint& point) const override {
        return edit_->cursorPositionAt(edit_->mapFromGlobal(point));
    }

    void scrollToSubstring(int start, int end) override {
        edit_->setCursorPosition(end);
        edit_->setCursorPosition(start);
    }
    // One run without attributes: the whole text.
    QString attributes(int, int* start, int* end) const override {
        *start = 0;
        *end = characterCount();
        return {};
    }

    void deleteText(int start, int end) override {
        edit_->setText(edit_->text().remove(start, end - start));
    }
    void insertText(int offset, const QString& text) override {
        edit_->setText(edit_->text().insert(offset, text));
    }
    void replaceText(int start, int end, const QString& text) override {
        edit_->setText(edit_->text().replace(start, end - start, text));
    }

private:
    int caretFor(int offset) const { return offset == -2 ? edit_->cursorPosition() : offset; }
    ModelLineEdit* edit_;
};

// An edit bound to an up-down reads as one spin box, as Qt's own spin box does: its text is
// read and typed as an edit's, its number is its value, and the up-down's two arrows are its
// actions. The arrows themselves then stay out of a reader's way, so that a review of the page
// reads the edit once.
class SpinEditAccessible : public QAccessibleWidget,
                           public LineEditText,
                           public QAccessibleValueInterface {
public:
    explicit SpinEditAccessible(ModelLineEdit* edit)
        : QAccessibleWidget(edit, QAccessible::SpinBox), LineEditText(edit) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        switch (type) {
            case QAccessible::TextInterface:
                return static_cast<QAccessibleTextInterface*>(this);
            case QAccessible::EditableTextInterface:
                return static_cast<QAccessibleEditableTextInterface*>(this);
            case QAccessible::ValueInterface:
                return static_cast<QAccessibleValueInterface*>(this);
            default:
                return QAccessibleWidget::interface_cast(type);
        }
    }

    QString text(QAccessible::Text which) const override {
        if (which == QAccessible::Value) return edit()->text();
        return QAccessibleWidget::text(which);
    }
    using LineEditText::text;

    void setText(QAccessible::Text which, const QString& text) override {
        if (which == QAccessible::Value)
            edit()->setText(text);
        else
            QAccessibleWidget::setText(which, text);
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = true;
        state.selectableText = true;
        return state;
    }

    QStringList actionNames() const override {
        return QStringList{increaseAction(), decreaseAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& action) override {
        const bool up = action == increaseAction();
        if (!up && action != decreaseAction()) return QAccessibleWidget::doAction(action);
        ModelLineEdit* edit = this->edit();
        later(edit, [edit, up] {
            if (edit->onArrowKey) edit->onArrowKey(up ? Arrow::Up : Arrow::Down);
        });
    }

    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    // The number an arrow would start from.
    QVariant currentValue() const override { return upDown()->value(); }
    // The number is written through the edit, by the user or by the arrows; a reader that wants
    // another number types it there too.
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return upDown()->max(); }
    QVariant minimumValue() const override { return upDown()->min(); }
    QVariant minimumStepSize() const override { return upDown()->step(); }

private:
    ModelLineEdit* edit() const { return static_cast<ModelLineEdit*>(widget()); }
    const UpDown* upDown() const { return edit()->upDown; }
};

// The arrows of an up-down belong to their edit, which carries them as its actions.
class UpDownPartAccessible : public QAccessibleWidget {
public:
    explicit UpDownPartAccessible(UpDownWidget* upDown)
        : QAccessibleWidget(upDown, QAccessible::SpinBox) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.invisible = true;
        return state;
    }
};

// A list the user picks from. Qt 6.4 gives a reader the item it shows only while it is open;
// closed, the item is the list's text here, which a reader speaks as the list's value.
class ListAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit ListAccessible(ModelComboBox* list) : QAccessibleWidget(list, QAccessible::ComboBox) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    int childCount() const override { return 1; }
    QAccessibleInterface* child(int index) const override {
        return index == 0 ? QAccessible::queryAccessibleInterface(list()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child && child->object() == list()->view() ? 0 : -1;
    }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    // Named by its item, as Qt names it; the label linked to it is what a reader calls it. Its
    // tooltip is no description: a reader would say it at every visit, and the window says it
    // where it helps.
    QString text(QAccessible::Text which) const override {
        if (which == QAccessible::Name || which == QAccessible::Value) {
            const QString shown = list()->currentText();
            if (!shown.isEmpty()) return shown;
        }
        if (which == QAccessible::Description) return widget()->accessibleDescription();
        return QAccessibleWidget::text(which);
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.expandable = true;
        state.expanded = list()->view()->isVisible();
        state.collapsed = !state.expanded;
        return state;
    }

    QStringList actionNames() const override {
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override {
        if (action != showMenuAction() && action != pressAction())
            return QAccessibleWidget::doAction(action);
        ModelComboBox* list = this->list();
        later(list, [list] {
            if (list->view()->isVisible())
                list->hidePopup();
            else
                list->showPopup();
        });
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    // The item shown, read-only.
    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int start, int end) const override {
        return start > end ? QString() : list()->currentText().mid(start, end - start);
    }
    int characterCount() const override { return static_cast<int>(list()->currentText().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    // One run without attributes: the whole text.
    QString attributes(int, int* start, int* end) const override {
        *start = 0;
        *end = characterCount();
        return {};
    }

private:
    ModelComboBox* list() const { return static_cast<ModelComboBox*>(widget()); }
};

// A link: named by the address it shows (or, for a picture, by its own name), opened by its
// one action. Where the Tab key reaches it, it also takes the focus.
class LinkAccessible : public QAccessibleWidget {
public:
    explicit LinkAccessible(ClickLabel* label) : QAccessibleWidget(label, QAccessible::Link) {}

    QString text(QAccessible::Text which) const override {
        QString text = QAccessibleWidget::text(which);
        if (which == QAccessible::Name && text.isEmpty()) text = label()->text();
        return text;
    }

    QStringList actionNames() const override {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& action) override {
        if (action != pressAction()) return QAccessibleWidget::doAction(action);
        ClickLabel* label = this->label();
        later(label, [label] {
            if (label->onClick) label->onClick();
        });
    }

    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    ClickLabel* label() const { return static_cast<ClickLabel*>(widget()); }
};

// The pages of the page control: only the page on screen is there for a reader, and the stack
// that holds them is no more than a container, which a reader does not announce as it enters a
// page.
class PageStackAccessible : public QAccessibleWidget {
public:
    explicit PageStackAccessible(QStackedWidget* stack)
        : QAccessibleWidget(stack, QAccessible::Client) {}

    int childCount() const override { return shown() ? 1 : 0; }
    QAccessibleInterface* child(int index) const override {
        return index == 0 && shown() ? QAccessible::queryAccessibleInterface(shown()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child && shown() && child->object() == shown() ? 0 : -1;
    }

private:
    QWidget* shown() const { return static_cast<QStackedWidget*>(widget())->currentWidget(); }
};

// The help text, read as Qt reads a read-only plain text, but in its readable form: a reader
// moves through it line by line with the caret, and its review reads it as shown.
class HelpTextAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit HelpTextAccessible(HelpText* help)
        : QAccessibleWidget(help, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        state.multiLine = true;
        state.selectableText = true;
        return state;
    }

    QString text(QAccessible::Text which) const override {
        if (which == QAccessible::Value) return readable();
        return QAccessibleWidget::text(which);
    }
    using QAccessibleTextInterface::text;

    void selection(int index, int* start, int* end) const override {
        *start = *end = 0;
        const QTextCursor cursor = help()->textCursor();
        if (index != 0 || !cursor.hasSelection()) return;
        *start = cursor.selectionStart();
        *end = cursor.selectionEnd();
    }
    int selectionCount() const override { return help()->textCursor().hasSelection() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int index) override {
        if (index != 0) return;
        QTextCursor cursor = help()->textCursor();
        cursor.clearSelection();
        help()->setTextCursor(cursor);
    }
    void setSelection(int index, int start, int end) override {
        if (index != 0) return;
        QTextCursor cursor = help()->textCursor();
        cursor.setPosition(clamped(start));
        cursor.setPosition(clamped(end), QTextCursor::KeepAnchor);
        help()->setTextCursor(cursor);
    }
    int cursorPosition() const override { return help()->textCursor().position(); }
    void setCursorPosition(int position) override {
        QTextCursor cursor = help()->textCursor();
        cursor.setPosition(clamped(position));
        help()->setTextCursor(cursor);
    }

    QString text(int start, int end) const override {
        return start > end ? QString() : readable().mid(start, end - start);
    }
    // Lines are the lines on screen, wrapped as the text is drawn; -2 stands for the caret.
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int* start,
                             int* end) const override {
        const auto [first, last] = unitAt(caretFor(offset), boundary);
        return unit(unitAt(first - 1, boundary), start, end);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int* start,
                            int* end) const override {
        const auto [first, last] = unitAt(caretFor(offset), boundary);
        return unit(unitAt(last, boundary), start, end);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int* start,
                         int* end) const override {
        return unit(unitAt(caretFor(offset), boundary), start, end);
    }
    int characterCount() const override { return help()->document()->characterCount() - 1; }

    QRect characterRect(int offset) const override {
        if (offset < 0 || offset >= characterCount()) return {};
        QTextCursor cursor(help()->document());
        cursor.setPosition(offset);
        QRect box = help()->cursorRect(cursor);
        const QString character = help()->document()->characterAt(offset);
        box.setWidth(std::max(1, help()->fontMetrics().horizontalAdvance(character)));
        return box.translated(help()->viewport()->mapToGlobal(QPoint(0, 0)));
    }
    int offsetAtPoint(const QPoint& point) const override {
        const QPoint inside = help()->viewport()->mapFromGlobal(point);
        if (!help()->viewport()->rect().contains(inside)) return -1;
        return help()->cursorForPosition(inside).position();
    }
    void scrollToSubstring(int start, int end) override {
        QTextCursor cursor(help()->document());
        cursor.setPosition(clamped(end));
        help()->setTextCursor(cursor);
        help()->ensureCursorVisible();
        cursor.setPosition(clamped(start));
        help()->setTextCursor(cursor);
        help()->ensureCursorVisible();
    }
    // One run without attributes: the whole text.
    QString attributes(int, int* start, int* end) const override {
        *start = 0;
        *end = characterCount();
        return {};
    }

private:
    HelpText* help() const { return static_cast<HelpText*>(widget()); }
    QString readable() const { return readableHelp(help()->toPlainText()); }
    int clamped(int offset) const { return std::clamp(offset, 0, characterCount()); }
    int caretFor(int offset) const { return offset == -2 ? cursorPosition() : offset; }

    QPair<int, int> unitAt(int offset, QAccessible::TextBoundaryType boundary) const {
        QTextCursor cursor(help()->document());
        cursor.setPosition(clamped(offset));
        return QAccessible::qAccessibleTextBoundaryHelper(cursor, boundary);
    }
    QString unit(QPair<int, int> bounds, int* start, int* end) const {
        *start = bounds.first;
        *end = bounds.second;
        return text(bounds.first, bounds.second);
    }
};

QAccessibleInterface* interfaceFor(const QString& className, QObject* object) {
    auto is = [&className](const QMetaObject& type) {
        return className == QLatin1StringView(type.className());
    };
    if (is(ModelRadioButton::staticMetaObject))
        return new RadioAccessible(static_cast<ModelRadioButton*>(object));
    if (is(ModelLineEdit::staticMetaObject)) {
        auto* edit = static_cast<ModelLineEdit*>(object);
        // Edits without an up-down keep Qt's own reading.
        if (edit->upDown) return new SpinEditAccessible(edit);
    }
    if (is(UpDownWidget::staticMetaObject))
        return new UpDownPartAccessible(static_cast<UpDownWidget*>(object));
    if (is(ModelComboBox::staticMetaObject))
        return new ListAccessible(static_cast<ModelComboBox*>(object));
    if (is(TabPage::staticMetaObject))
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::PropertyPage);
    if (is(NoticeWidget::staticMetaObject))
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Notification);
    if (is(QStackedWidget::staticMetaObject) && object->parent() &&
        qobject_cast<QTabWidget*>(object->parent()))
        return new PageStackAccessible(static_cast<QStackedWidget*>(object));
    if (is(HelpText::staticMetaObject))
        return new HelpTextAccessible(static_cast<HelpText*>(object));
    // The program's window is a window to a reader, not a pane in one: a reader then follows it
    // becoming active, and hears every message it says, however close together.
    if (className == QLatin1StringView("QWidget") && object->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(object);
        if (widget->windowType() == Qt::Window)
            return new QAccessibleWidget(widget, QAccessible::Window);
    }
    if (is(ClickLabel::staticMetaObject)) {
        auto* label = static_cast<ClickLabel*>(object);
        // Plain labels and pictures keep Qt's own reading.
        if (label->link) return new LinkAccessible(label);
    }
    return nullptr;
}

// --- What a reader is told, and when ---

std::function<void(QAccessibleEvent*)>& observer() {
    static std::function<void(QAccessibleEvent*)> observing;
    return observing;
}

void passOn(QAccessibleEvent* event);

// What a hidden widget's reader copy has fallen behind on, to be told as it shows.
struct Behind {
    bool name = false;
    bool description = false;
    bool checked = false;
    bool disabled = false;
};

struct Hold {
    // Widgets a reader may have met while they showed, and what each has fallen behind on.
    QHash<const QObject*, Behind> behind;
    QSet<const QObject*> shown;
    // Focus holds in force, and whether the focus moved under them.
    int focusHolds = 0;
    bool focusMoved = false;
};

Hold& hold() {
    static Hold held;
    return held;
}

void tellWhatWasHeld(QObject* object) {
    const auto found = hold().behind.find(object);
    if (found == hold().behind.end()) return;
    const Behind behind = *found;
    hold().behind.erase(found);
    auto tell = [object](QAccessible::Event type) {
        QAccessibleEvent event(object, type);
        passOn(&event);
    };
    if (behind.name) tell(QAccessible::NameChanged);
    if (behind.description) tell(QAccessible::DescriptionChanged);
    // Qt's bridge tells one state per event.
    if (behind.checked) {
        QAccessible::State changed;
        changed.checked = true;
        QAccessibleStateChangeEvent event(object, changed);
        passOn(&event);
    }
    if (behind.disabled) {
        QAccessible::State changed;
        changed.disabled = true;
        QAccessibleStateChangeEvent event(object, changed);
        passOn(&event);
    }
}

void holdBack(QAccessibleEvent* event);

void passOn(QAccessibleEvent* event) {
    if (observer()) observer()(event);
    // Without a handler of its own, Qt hands the event to the platform's bridge.
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(holdBack);
}

// Every event Qt tells a reader passes here.
void holdBack(QAccessibleEvent* event) {
    QObject* object = event->object();
    auto* widget = qobject_cast<QWidget*>(object);
    switch (event->type()) {
        case QAccessible::ObjectShow:
            // What it fell behind on first, so that a reader reads the widget as it now is.
            tellWhatWasHeld(object);
            hold().shown.insert(object);
            return passOn(event);
        case QAccessible::ObjectDestroyed:
            hold().behind.remove(object);
            hold().shown.remove(object);
            return passOn(event);
        case QAccessible::ObjectHide:
        case QAccessible::ObjectCreated:
        case QAccessible::ObjectReorder:
        case QAccessible::ParentChanged:
            return passOn(event);
        default:
            break;
    }
    if (event->type() == QAccessible::Focus && hold().focusHolds > 0) {
        hold().focusMoved = true;
        return;
    }
    if (event->type() == QAccessible::TextSelectionChanged) {
        if (auto* edit = qobject_cast<ModelLineEdit*>(object); edit && edit->selectingByItself())
            return;
    }
    // Ctrl+Tab turns the page from a control of the page, and the focus goes on to the new page's
    // first control, which a reader announces with the page. The tab bar's news that another tab
    // is selected would come after, and a reader would cut the control short to say the page a
    // second time. With the focus on the tab bar or below the pages, it is what a reader says.
    if (event->type() == QAccessible::Selection && qobject_cast<QTabBar*>(object)) {
        const QWidget* focus = QApplication::focusWidget();
        const QWidget* pages = widget ? widget->parentWidget() : nullptr;
        if (focus && focus != widget && pages && pages->isAncestorOf(focus)) return;
    }
    if (!widget || widget->isVisible()) return passOn(event);
    // A hidden widget: a reader that asked now would meet it hidden for good. What a reader may
    // already hold of it (its name, description and states) is told once it shows; what it
    // holds no copy of (text, value, selection) it reads afresh then.
    if (!hold().shown.contains(object)) return;
    Behind& behind = hold().behind[object];
    switch (event->type()) {
        case QAccessible::NameChanged:
            behind.name = true;
            break;
        case QAccessible::DescriptionChanged:
            behind.description = true;
            break;
        case QAccessible::StateChanged: {
            const QAccessible::State changed =
                static_cast<QAccessibleStateChangeEvent*>(event)->changedStates();
            behind.checked = behind.checked || changed.checked;
            behind.disabled = behind.disabled || changed.disabled;
            break;
        }
        default:
            break;
    }
}

}  // namespace

void installAccessibleInterfaces() {
    static const bool installed = [] {
        QAccessible::installFactory(interfaceFor);
        QAccessible::installUpdateHandler(holdBack);
        return true;
    }();
    (void)installed;
}

void tellPageTurned(QTabWidget& tabs) {
    if (!tabs.currentWidget()) return;
    // Told as a page added to the stack, which a reader takes as such; the pages it met before
    // have gone hidden.
    QAccessibleEvent event(tabs.currentWidget(), QAccessible::ObjectCreated);
    QAccessible::updateAccessibility(&event);
}

FocusHold::FocusHold() { ++hold().focusHolds; }

FocusHold::~FocusHold() {
    if (--hold().focusHolds > 0 || !hold().focusMoved) return;
    hold().focusMoved = false;
    if (QWidget* focus = QApplication::focusWidget()) {
        QAccessibleEvent event(focus, QAccessible::Focus);
        QAccessible::updateAccessibility(&event);
    }
}

void tellAssistiveTechnology(QAccessibleEvent* event) { holdBack(event); }

void setAccessibilityObserver(std::function<void(QAccessibleEvent*)> observing) {
    observer() = std::move(observing);
}

QString readableHelp(QString text) {
    qsizetype start = 0;
    while (start <= text.size()) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0) end = text.size();
        const QString line = text.mid(start, end - start).trimmed();
        const bool rule = line.size() >= 4 &&
                          (line.front() == QLatin1Char('=') || line.front() == QLatin1Char('-')) &&
                          line.count(line.front()) == line.size();
        if (rule) {
            for (qsizetype i = start; i < end; ++i) text[i] = QLatin1Char(' ');
        }
        start = end + 1;
    }
    return text;
}

}  // namespace tolvane::view
