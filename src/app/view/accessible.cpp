#include "app/view/accessible.h"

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

// Named after its edit; its actions are the two arrows, and its value is the number an arrow
// would start from.
class UpDownAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit UpDownAccessible(UpDownWidget* upDown)
        : QAccessibleWidget(upDown, QAccessible::SpinBox) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface && model())
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QStringList actionNames() const override {
        return QStringList{increaseAction(), decreaseAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& action) override {
        const bool up = action == increaseAction();
        if (!up && action != decreaseAction()) return QAccessibleWidget::doAction(action);
        auto* widget = static_cast<UpDownWidget*>(this->widget());
        later(widget, [widget, up] {
            if (widget->onArrow) widget->onArrow(up ? Arrow::Up : Arrow::Down);
        });
    }

    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    QVariant currentValue() const override { return model()->value(); }
    // The number is written through the edit, by the user or by the arrows; a reader that wants
    // another number types it there too.
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return model()->max(); }
    QVariant minimumValue() const override { return model()->min(); }
    QVariant minimumStepSize() const override { return model()->step(); }

private:
    const UpDown* model() const { return static_cast<UpDownWidget*>(widget())->model; }
};

// A link: named by the address it shows (or, for a picture, by its own name), opened by its
// one action. It takes no keyboard focus, so it offers no focus action either.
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
    if (className == QLatin1StringView(ModelRadioButton::staticMetaObject.className()))
        return new RadioAccessible(static_cast<ModelRadioButton*>(object));
    if (className == QLatin1StringView(UpDownWidget::staticMetaObject.className()))
        return new UpDownAccessible(static_cast<UpDownWidget*>(object));
    if (className == QLatin1StringView(ClickLabel::staticMetaObject.className())) {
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
