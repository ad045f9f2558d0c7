// What a screen reader is told beyond names and roles: the results said once the typing pauses,
// in the interface language and with the red height said as such; the keypad's display after
// every key; a list's item as the arrow keys step it; an edit with an up-down as one spin box;
// Ctrl+Tab landing on the new page's first control; the About links in reach of the keyboard.
// What the real screen reader makes of it is tested end to end (tests/e2e/screen_reader_test.py).

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <string>
#include <vector>

#include "app/content.h"
#include "app/view/desktop.h"
#include "app/view/widgets.h"
#include "fixture.h"

using tolvane::lang::Language;
using tolvane::testing::hangLimitMs;
using tolvane::testing::StartTimer;
using tolvane::testing::WindowFixture;
using tolvane::view::SpokenNotice;

namespace {

// Every message the window's notice says, in order.
struct Heard {
    explicit Heard(WindowFixture& f) : notice(f.window->findChild<SpokenNotice*>()) {
        notice->onSaid = [this](const QString& message) {
            // Said as a notification that has appeared, for a reader to speak.
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(notice);
            if (face->role() == QAccessible::Notification && notice->isVisible() &&
                face->text(QAccessible::Name) == message)
                messages << message;
            else
                messages << QStringLiteral("(not a notification that appeared) ") + message;
        };
    }
    ~Heard() { notice->onSaid = nullptr; }

    // Waits for the next message and hands it over.
    QString next() {
        const qsizetype wanted = taken + 1;
        if (!QTest::qWaitFor([this, wanted] { return messages.size() >= wanted; }, hangLimitMs))
            return QStringLiteral("(nothing said)");
        return messages.at(taken++);
    }

    SpokenNotice* notice;
    QStringList messages;
    qsizetype taken = 0;
};

// A first start: the defaults restored, Russian, VideoRate on screen.
void firstStart(WindowFixture& f) {
    QVERIFY(f.show());
    QVERIFY(QTest::qWaitFor([&f] { return !f.form.Timer1.enabled(); }, hangLimitMs));
    QVERIFY(f.errors.empty());
}

void retype(QWidget* widget, const QString& text) {
    auto* edit = qobject_cast<QLineEdit*>(widget);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

QString q(const std::string& text) { return QString::fromStdString(text); }

QAccessibleInterface* face(const WindowFixture& f, const char* name) {
    return QAccessible::queryAccessibleInterface(f.window->widgetOf(name));
}

}  // namespace

class SpokenTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { tolvane::view::prepareApplication(); }

    void a_result_is_said_once_after_the_last_key_of_a_number_in_the_interface_language() {
        WindowFixture f(StartTimer::Yes);
        firstStart(f);
        Heard heard(f);
        // The restore changed every result before the user saw one: nothing is due.
        QVERIFY(!f.window->resultsWaitingToBeSaid());

        // Three keys in a row: one message, for the number they make.
        retype(f.window->widgetOf("LeInput"), QStringLiteral("120"));
        QCOMPARE(heard.next(), QStringLiteral("Устан. DivX битрейт 227 Kbit/s"));
        QCOMPARE(heard.messages.size(), 1);

        f.pickLanguage(Language::English);
        heard.taken = heard.messages.size();
        retype(f.window->widgetOf("DiInput"), QStringLiteral("700"));
        f.form.VideoRadioB2.click();
        const std::string custom = f.form.Output.caption();
        QCOMPARE(heard.next(), QStringLiteral("Set Video DivX Bitrate ") + q(custom));

        // A page that is not on screen changes silently.
        f.showPage(f.form.TabSheet5);
        f.pickLanguage(Language::Russian);
        QVERIFY(f.form.Output.caption() != custom);
        QVERIFY(!f.window->resultsWaitingToBeSaid());
    }

    void the_height_and_its_nearest_multiple_are_said_red_or_not() {
        struct Case {
            const char* name;
            Language language;
            QString width;
            QString said;
        };
        const Case cases[] = {
            {"red, Russian", Language::Russian, "592",
             "Необход. высота кадра 473, не делится на 16, Ближ. правильная высота 480"},
            {"red, English", Language::English, "592",
             "Set height frame 473, not a multiple of 16, Nearest right height 480"},
            {"black, English", Language::English, "720",
             "Set height frame 576, Nearest right height 576"},
            {"black, Russian", Language::Russian, "720",
             "Необход. высота кадра 576, Ближ. правильная высота 576"},
        };
        for (const Case& c : cases) {
            WindowFixture f(StartTimer::Yes);
            firstStart(f);
            if (c.language == Language::English) f.pickLanguage(Language::English);
            f.showPage(f.form.TabSheet3);
            Heard heard(f);
            retype(f.window->widgetOf("PC16"), c.width);
            QVERIFY2(heard.next() == c.said, c.name);
        }
    }

    void every_key_of_the_keypad_says_the_display_changed_or_not() {
        WindowFixture f(StartTimer::Yes);
        firstStart(f);
        f.showPage(f.form.TabSheet5);
        Heard heard(f);
        const std::pair<const char*, const char*> presses[] = {
            {"Button1", "Результат 1"}, {"Button2", "Результат 12"}, {"Summa", "Результат 12"},
            {"Button3", "Результат 3"}, {"Itogo", "Результат 15"},   {"Multi16", "Результат 240"},
            {"Itogo", "Результат 240"},
        };
        for (const auto& [key, said] : presses) {
            QTest::mouseClick(f.window->widgetOf(key), Qt::LeftButton);
            QCOMPARE(heard.next(), QString::fromUtf8(said));
        }
    }

    void a_closed_list_stepped_with_the_arrow_keys_says_its_item_then_the_result() {
        WindowFixture f(StartTimer::Yes);
        firstStart(f);
        Heard heard(f);
        auto* list = f.widget<QComboBox>("SoundBox");
        list->setFocus();

        QTest::keyClick(list, Qt::Key_Down);
        // The item at once, before anything else; the result once the keys pause.
        QCOMPARE(heard.messages, QStringList{list->currentText()});
        QCOMPARE(list->currentIndex(), 2);
        heard.taken = 1;
        QCOMPARE(heard.next(), QStringLiteral("Устан. DivX битрейт ") + q(f.form.Output.caption()));

        // Closed, a list reads as its item, which is also its text.
        QAccessibleInterface* reading = face(f, "SoundBox");
        QCOMPARE(reading->role(), QAccessible::ComboBox);
        QCOMPARE(reading->text(QAccessible::Name), list->currentText());
        QAccessibleTextInterface* text = reading->textInterface();
        QVERIFY(text);
        QCOMPARE(text->text(0, text->characterCount()), list->currentText());
        QVERIFY(reading->state().collapsed);
    }

    void an_edit_with_an_up_down_reads_as_one_spin_box() {
        WindowFixture f(StartTimer::Yes);
        firstStart(f);
        QAccessibleInterface* spin = face(f, "LeInput");
        QCOMPARE(spin->role(), QAccessible::SpinBox);
        QCOMPARE(spin->text(QAccessible::Name), QStringLiteral("Введите длину фильма (мин)"));
        QVERIFY(spin->state().editable);
        QCOMPARE(spin->actionInterface()->actionNames().mid(0, 2),
                 QStringList({QAccessibleActionInterface::increaseAction(),
                              QAccessibleActionInterface::decreaseAction()}));
        QCOMPARE(spin->valueInterface()->currentValue(), QVariant(90));
        QCOMPARE(spin->valueInterface()->maximumValue(), QVariant(240));
        QCOMPARE(spin->textInterface()->text(0, 2), QStringLiteral("90"));

        // Its arrows are its own actions; the text a reader writes is typed.
        spin->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
        QVERIFY(QTest::qWaitFor([&f] { return f.form.LeInput.text() == "91"; }, hangLimitMs));
        spin->editableTextInterface()->replaceText(0, 2, QStringLiteral("120"));
        QCOMPARE(f.form.LeInput.text(), std::string("120"));
        QCOMPARE(f.form.Output.caption(), std::string("227 Kbit/s"));

        // The arrows themselves carry no name for a review to read a second time.
        QAccessibleInterface* arrows = face(f, "UpDown1");
        QVERIFY(arrows->state().invisible);
        QVERIFY(arrows->text(QAccessible::Name).isEmpty());
        QVERIFY(!arrows->actionInterface() || arrows->actionInterface()->actionNames().isEmpty());
        // An edit without an up-down keeps Qt's own reading.
        f.showPage(f.form.TabSheet5);
        QCOMPARE(face(f, "CalcOut")->role(), QAccessible::EditableText);
    }

    void the_exit_button_and_the_pages_are_named_as_a_reader_should_say_them() {
        WindowFixture f(StartTimer::Yes);
        firstStart(f);
        QCOMPARE(face(f, "ExitProg")->text(QAccessible::Name), QStringLiteral("Пока!"));
        QCOMPARE(face(f, "TabSheet3")->role(), QAccessible::PropertyPage);
        QCOMPARE(face(f, "TabSheet3")->text(QAccessible::Name), QStringLiteral("Проп.Кальк"));
        f.showPage(f.form.TabSheet5);
        QCOMPARE(face(f, "Itogo")->text(QAccessible::Name), QStringLiteral("="));

        f.pickLanguage(Language::English);
        QCOMPARE(face(f, "ExitProg")->text(QAccessible::Name), QStringLiteral("See You!"));
        QCOMPARE(face(f, "TabSheet3")->text(QAccessible::Name), QStringLiteral("Prop.Calc"));
    }

    void ctrl_tab_turns_the_page_from_any_control_to_the_first_control_of_the_next() {
        struct Case {
            const char* from;
            Qt::KeyboardModifiers modifiers;
            const char* lands;
        };
        // A list keeps Ctrl+Tab to itself in Qt; a radio button and a key pass it on.
        const Case cases[] = {
            {"LeInput", Qt::ControlModifier, "LeInput2"},
            {"SoundBox", Qt::ControlModifier, "LeInput2"},
            {"VideoRadioB1", Qt::ControlModifier, "LeInput2"},
            {"LeInput", Qt::ControlModifier | Qt::ShiftModifier, "Label26"},
        };
        for (const Case& c : cases) {
            WindowFixture f(StartTimer::Yes);
            firstStart(f);
            QWidget* from = f.window->widgetOf(c.from);
            from->setFocus();
            QTest::keyClick(from, Qt::Key_Tab, c.modifiers);
            QVERIFY2(QApplication::focusWidget() == f.window->widgetOf(c.lands), c.from);
            // A number to type over, as the Tab key leaves it.
            if (auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget()))
                QCOMPARE(edit->selectedText(), edit->text());
        }

        // On the tab bar and on the window's own controls the focus stays where it is.
        WindowFixture f(StartTimer::Yes);
        firstStart(f);
        for (QWidget* stay : {f.window->widgetOf("LangBox"),
                              static_cast<QWidget*>(f.widget<QTabWidget>("Tabs")->tabBar())}) {
            const int page = f.form.Tabs.activeIndex();
            stay->setFocus();
            QTest::keyClick(stay, Qt::Key_Tab, Qt::ControlModifier);
            QCOMPARE(f.form.Tabs.activeIndex(), (page + 1) % 6);
            QCOMPARE(QApplication::focusWidget(), stay);
        }
    }

    void the_about_links_are_reached_with_tab_and_opened_with_enter_or_space() {
        WindowFixture f(StartTimer::Yes);
        std::vector<std::string> opened;
        f.form.setUrlOpener([&opened](const std::string& address) { opened.push_back(address); });
        firstStart(f);
        f.showPage(f.form.TabSheet4);
        f.window->widgetOf("ExitProg")->setFocus();
        QStringList walk;
        for (int i = 0; i < 6; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            walk << QApplication::focusWidget()->objectName();
        }
        const QString tabBar = f.widget<QTabWidget>("Tabs")->tabBar()->objectName();
        QCOMPARE(walk,
                 QStringList({tabBar, "Label26", "Label22", "Label25", "Label28", "LangBox"}));

        QTest::keyClick(f.window->widgetOf("Label26"), Qt::Key_Return);
        QTest::keyClick(f.window->widgetOf("Label25"), Qt::Key_Space);
        const std::vector<std::string> expected{
            std::string(tolvane::content::webAddress1),
            "mailto:" + std::string(tolvane::content::mailAddress1)};
        QCOMPARE(opened, expected);
        QVERIFY(face(f, "Label26")->state().focusable);
        // A click opens a link and leaves the focus where it was; the banner takes none.
        QCOMPARE(f.window->widgetOf("Label22")->focusPolicy(), Qt::TabFocus);
        QCOMPARE(f.window->widgetOf("Image9")->focusPolicy(), Qt::NoFocus);
        QVERIFY(!face(f, "Image9")->state().focusable);
    }

    void with_a_reader_every_page_is_built() {
        WindowFixture f(StartTimer::Yes);
        firstStart(f);
        QVERIFY(!f.window->pageBuilt(3));
        // A reader that appears while the window is on screen.
        QAccessible::setActive(true);
        QAccessible::setActive(false);
        for (int page = 0; page < 6; ++page) QVERIFY(f.window->pageBuilt(page));
    }
};

QTEST_MAIN(SpokenTest)
#include "spoken_test.moc"
