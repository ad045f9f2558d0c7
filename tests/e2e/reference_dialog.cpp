// A plain Qt dialog for the screen-reader test to compare with: what Qt's own widgets give a
// screen reader, with nothing of the program's own help. A result label that follows a spin box
// (and the spin box's description, set to the result as a program might hope a reader speaks
// it), a closed list named by its label, an edit; a second page. Its title is "Reference".

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <initializer_list>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QTabWidget tabs;
    tabs.setWindowTitle(QStringLiteral("Reference"));

    auto* first = new QWidget;
    auto* spin = new QSpinBox;
    spin->setRange(1, 240);
    spin->setValue(90);
    spin->setAccessibleName(QStringLiteral("Length"));
    auto* result = new QLabel(QStringLiteral("474 Kbit/s"));
    // A list announced by the label linked to it, as the program's lists are.
    auto* listLabel = new QLabel(QStringLiteral("Fruit:"));
    auto* list = new QComboBox;
    list->addItems({QStringLiteral("Apple"), QStringLiteral("Banana")});
    listLabel->setBuddy(list);
    auto* other = new QLineEdit(QStringLiteral("x"));
    other->setAccessibleName(QStringLiteral("Other"));
    auto* firstLayout = new QVBoxLayout(first);
    for (QWidget* widget : std::initializer_list<QWidget*>{spin, result, listLabel, list, other})
        firstLayout->addWidget(widget);
    QObject::connect(spin, &QSpinBox::valueChanged, result, [spin, result](int length) {
        const QString text = QString::number(42660 / length) + QStringLiteral(" Kbit/s");
        result->setText(text);
        spin->setAccessibleDescription(text);
    });

    auto* second = new QWidget;
    auto* name = new QLineEdit(QStringLiteral("Yarrow"));
    name->setAccessibleName(QStringLiteral("Name"));
    (new QVBoxLayout(second))->addWidget(name);

    tabs.addTab(first, QStringLiteral("First"));
    tabs.addTab(second, QStringLiteral("Second"));
    tabs.show();
    spin->setFocus();
    return app.exec();
}
