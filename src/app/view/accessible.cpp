#include "app/view/accessible.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QLatin1StringView>
#include <QTimer>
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

    void selection(int index, int* start, int* end) const override {
        *start = *end = 0;
        if (index != 0 || !edit_->hasSelectedText()) return;
        *start = static_cast<int>(edit_->selectionStart());
        *end = *start + static_cast<int>(edit_->selectionLength());
    }
    int selectionCount() const override { return edit_->hasSelectedText() ? 1 : 0; }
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
    QString attributes(int offset, int* start, int* end) const override {
        *start = *end = offset;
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

    // Named by its item, as Qt names it; the label linked to it is what a reader calls it.
    QString text(QAccessible::Text which) const override {
        if (which == QAccessible::Name || which == QAccessible::Value) {
            const QString shown = list()->currentText();
            if (!shown.isEmpty()) return shown;
        }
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
    QString attributes(int offset, int* start, int* end) const override {
        *start = *end = offset;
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
    if (is(SpokenNotice::staticMetaObject))
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Notification);
    if (is(ClickLabel::staticMetaObject)) {
        auto* label = static_cast<ClickLabel*>(object);
        // Plain labels and pictures keep Qt's own reading.
        if (label->link) return new LinkAccessible(label);
    }
    return nullptr;
}

}  // namespace

void installAccessibleInterfaces() {
    static const bool installed = [] {
        QAccessible::installFactory(interfaceFor);
        return true;
    }();
    (void)installed;
}

}  // namespace tolvane::view
