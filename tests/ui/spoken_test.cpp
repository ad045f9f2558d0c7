// What a screen reader is told beyond names and roles: the results said once the typing pauses,
// in the interface language and with the red height said as such; the keypad's display after
// every key; a list's item as the arrow keys step it; the result key on every page; the language
// picked, with what it changed on the page, in one message; the hint of the second stream where it
// helps; what a reader is not told (a hidden page, a hidden widget's news until it shows, the
// number selected only to be typed over, the help's rules); an edit with an up-down as one spin
// box; Ctrl+Tab landing on the new page's first control; the About links in reach of the
// keyboard. Each message is taken from what the window tells assistive technology (a
// notification that appears, or on Qt 6.8 an announcement), as a reader gets it. What the real
// screen reader makes of it is tested end to end (tests/e2e/screen_reader_test.py).

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <string>
#include <vector>

#include "app/content.h"
#include "app/view/desktop.h"
#include "app/view/spoken/accessible.h"
#include "app/view/widgets.h"
#include "fixture.h"

using tolvane::lang::Language;
using tolvane::testing::hangLimitMs;
using tolvane::testing::StartTimer;
using tolvane::testing::WindowFixture;
using tolvane::view::ModelLineEdit;
using tolvane::view::NoticeWidget;
using tolvane::view::SpokenNotice;

namespace {

// Every message the window says, in order, each checked to be told as a reader gets it: on Qt 6.8
// and later an announcement, before a notification that has appeared, named by the message.
struct Heard {
    explicit Heard(WindowFixture& f) : notice(f.window->findChild<SpokenNotice*>()) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
        tolvane::view::setAccessibilityObserver([this](QAccessibleEvent* event) {
            if (event->type() == QAccessible::Announcement)
                announced << static_cast<QAccessibleAnnouncementEvent*>(event)->message();
        });
#endif
        notice->onSaid = [this, window = f.window.get()](const QString& message) {
            messages << (told(*window, message) ? message
                                                : QStringLiteral("(not told) ") + message);
        };
    }
    ~Heard() {
        notice->onSaid = nullptr;
        tolvane::view::setAccessibilityObserver(nullptr);
    }

    bool told(const QWidget& window, const QString& message) const {
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
        // Qt hands every event to the window on 6.8, reader or not.
        (void)window;
        return !announced.isEmpty() && announced.last() == message;
#else
        for (auto* shown : window.findChildren<NoticeWidget*>()) {
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(shown);
            if (shown->isVisible() && face->role() == QAccessible::Notification &&
                face->text(QAccessible::Name) == message)
                return true;
        }
        return false;
#endif
    }

    // Waits for the next message and hands it over.
    QString next() {
        const qsizetype wanted = taken + 1;
        if (!QTest::qWaitFor([this, wanted] { return messages.size() >= wanted; }, hangLimitMs))
            return QStringLiteral("(nothing said)");
        return messages.at(taken++);
    }
    // Whatever was said so far is passed over.
    void skip() { taken = messages.size(); }

    SpokenNotice* notice;
    QStringList messages;
    QStringList announced;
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

// What the user could see change: every input, result and the keypad's display.
std::vector<std::string> shownValues(tolvane::TForm1& form) {
    std::vector<std::string> values;
    for (const tolvane::Edit* edit : {&form.LeInput, &form.DiInput, &form.LeInput2, &form.DiInput2,
                                      &form.PC16, &form.FFac, &form.CalcOut})
        values.push_back(edit->text());
    for (const tolvane::Label* label : {&form.Output, &form.Output2, &form.PC9, &form.NearValue})
        values.push_back(label->caption());
    for (const tolvane::ComboBox* list :
         {&form.SoundBox, &form.SoundBox1, &form.SoundBox11, &form.HDDSpaceG, &form.SoundBox2,
          &form.SoundBox21, &form.SoundBox22, &form.AspectRatioChoice, &form.LangBox})
        values.push_back(std::to_string(list->position()));
    return values;
}

// Steps a closed list with the Down key, as a keyboard user does.
void stepDown(WindowFixture& f, const char* name) {
    auto* list = f.widget<QComboBox>(name);
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Down);
}

}  // namespace

class SpokenTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { tolvane::view::prepareApplication(); }

    void a_result_is_said_once_after_the_last_key_of_a_number_in_the_interface_language() {
        WindowFixture f(StartTimer::Yes);
        Heard heard(f);
        firstStart(f);
        // The restore changed every result before the user saw one: nothing is due.
        QVERIFY(!f.window->resultsWaitingToBeSaid());
        heard.skip();

        // Three keys in a row: one message, for the number they make.
        retype(f.window->widgetOf("LeInput"), QStringLiteral("120"));
        QCOMPARE(heard.next(), QStringLiteral("Установите битрейт DivX 227 Kbit/s"));
        QCOMPARE(heard.messages.size(), heard.taken);

        f.pickLanguage(Language::English);
        heard.skip();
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
             "Необходимая высота кадра 473, не делится на 16, Ближайшая правильная высота 480"},
            {"red, English", Language::English, "592",
             "Set height frame 473, not a multiple of 16, Nearest right height 480"},
            {"black, English", Language::English, "720",
             "Set height frame 576, Nearest right height 576"},
            {"black, Russian", Language::Russian, "720",
             "Необходимая высота кадра 576, Ближайшая правильная высота 576"},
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
        stepDown(f, "SoundBox");
        auto* list = f.widget<QComboBox>("SoundBox");
        QCOMPARE(list->currentIndex(), 2);
        // The item at once, where a reader does not hear it by itself; the result once the keys
        // pause.
        if (!tolvane::view::readerHearsListItems) {
            QCOMPARE(heard.messages, QStringList{list->currentText()});
            heard.skip();
        }
        QCOMPARE(heard.next(),
                 QStringLiteral("Установите битрейт DivX ") + q(f.form.Output.caption()));

        // Closed, a list reads as its item, which is also its text.
        QAccessibleInterface* reading = face(f, "SoundBox");
        QCOMPARE(reading->role(), QAccessible::ComboBox);
        QCOMPARE(reading->text(QAccessible::Name), list->currentText());
        QAccessibleTextInterface* text = reading->textInterface();
        QVERIFY(text);
        QCOMPARE(text->text(0, text->characterCount()), list->currentText());
        QVERIFY(reading->state().collapsed);
    }

    void the_result_key_says_the_result_of_every_page_again_and_changes_nothing() {
        using F = tolvane::TForm1;
        struct Case {
            tolvane::TabSheet F::* page;
            const char* first;  // the page's first control
            QString said;
        };
        WindowFixture f(StartTimer::Yes);
        firstStart(f);
        f.form.PC16.type("592");
        f.form.Button7.click();
        const Case cases[] = {
            {&F::TabSheet1, "LeInput", "Установите битрейт DivX " + q(f.form.Output.caption())},
            {&F::TabSheet2, "LeInput2",
             "Необходимое место на диске " + q(f.form.Output2.caption())},
            {&F::TabSheet3, "FFac",
             "Необходимая высота кадра 473, не делится на 16, Ближайшая правильная высота 480"},
            {&F::TabSheet5, "Button1", "Результат 7"},
            {&F::TabSheet6, "Memo1", "Хэлп, на этой странице нет результата"},
            {&F::TabSheet4, "Label26", "Кто?, на этой странице нет результата"},
        };
        const std::vector<std::string> before = shownValues(f.form);
        for (const Case& c : cases) {
            f.showPage(f.form.*c.page);
            // From a control of the page, and from the window's own controls.
            for (const char* from : {c.first, "LangBox", "ExitProg"}) {
                Heard heard(f);
                f.window->widgetOf(from)->setFocus();
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
                QVERIFY2(heard.next() == c.said, from);
                QCOMPARE(heard.messages.size(), 1);
            }
        }
        QCOMPARE(shownValues(f.form), before);
        QVERIFY(f.errors.empty());
    }

    void a_picked_language_is_said_once_with_what_it_changed_on_the_page() {
        WindowFixture f(StartTimer::Yes);
        firstStart(f);
        retype(f.window->widgetOf("LeInput"), QStringLiteral("120"));
        Heard heard(f);
        QVERIFY(QTest::qWaitFor([&f] { return !f.window->resultsWaitingToBeSaid(); }, hangLimitMs));
        heard.skip();

        // Stepped with the keys on the closed list: the language, the length put back and the
        // bitrate for it, in the language picked, in one message and nothing after it.
        stepDown(f, "LangBox");
        const QString changes =
            QStringLiteral("Input Length Video (minutes) 90. Set Video DivX Bitrate ") +
            q(f.form.Output.caption());
        QCOMPARE(heard.next(), tolvane::view::readerHearsListItems
                                   ? changes
                                   : QStringLiteral("English. ") + changes);
        QVERIFY(!f.window->resultsWaitingToBeSaid());

        // Nothing changed on the page on screen: the language alone, where a reader does not
        // hear it by itself.
        f.showPage(f.form.TabSheet3);
        heard.skip();
        QTest::keyClick(f.widget<QComboBox>("LangBox"), Qt::Key_Up);
        if (!tolvane::view::readerHearsListItems) QCOMPARE(heard.next(), QStringLiteral("Русский"));
        QCOMPARE(heard.messages.size(), heard.taken);

        // Picked from the open list, which said the item: what changed alone.
        f.showPage(f.form.TabSheet2);
        retype(f.window->widgetOf("LeInput2"), QStringLiteral("100"));
        QVERIFY(QTest::qWaitFor([&f] { return !f.window->resultsWaitingToBeSaid(); }, hangLimitMs));
        heard.skip();
        QVERIFY(tolvane::testing::pickWithMouse(*f.widget<QComboBox>("LangBox"), 1));
        QCOMPARE(heard.next(), QStringLiteral("Input Length Video (minutes) 90. Need hard disk "
                                              "space ") +
                                   q(f.form.Output2.caption()));
        QVERIFY(f.errors.empty());
    }

    void the_second_stream_hint_is_said_as_a_second_stream_is_chosen_not_at_every_visit() {
        WindowFixture f(StartTimer::Yes);
        firstStart(f);
        for (int page = 0; page < 6; ++page) f.window->ensurePage(page);
        for (const char* list : {"SoundBox1", "SoundBox11", "SoundBox21", "SoundBox22"}) {
            QVERIFY2(face(f, list)->text(QAccessible::Description).isEmpty(), list);
            QVERIFY(!f.window->widgetOf(list)->toolTip().isEmpty());  // still shown on hover
        }
        // The default record chooses no third stream; Up steps to a stream from the end.
        QCOMPARE(f.form.SoundBox11.position(), 21);
        Heard heard(f);
        auto* list = f.widget<QComboBox>("SoundBox11");
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Up);
        const QString hint = QStringLiteral("Второй поток добавьте программой AVIMux");
        const QString first = heard.next();
        QCOMPARE(first, tolvane::view::readerHearsListItems
                            ? hint
                            : list->currentText() + QStringLiteral(". ") + hint);
        // A stream to another stream: no hint.
        QTest::keyClick(list, Qt::Key_Up);
        if (!tolvane::view::readerHearsListItems) {
            heard.skip();
            QTest::keyClick(list, Qt::Key_Up);
            QCOMPARE(heard.next(), list->currentText());
        }
        for (const QString& said : heard.messages.mid(1))
            QVERIFY2(!said.contains(QStringLiteral("AVIMux")), qPrintable(said));

        // From no stream to one, picked from the open list, in English.
        f.pickLanguage(Language::English);
        f.showPage(f.form.TabSheet2);
        auto* third = f.widget<QComboBox>("SoundBox22");
        QVERIFY(tolvane::testing::pickWithMouse(*third, third->count() - 1));
        heard.skip();
        QVERIFY(tolvane::testing::pickWithMouse(*third, 0));
        QCOMPARE(heard.next(), q(f.form.SoundBox22.hint()));
    }

    void a_reader_meets_only_the_page_on_screen_and_hidden_widgets_news_as_they_show() {
        WindowFixture f(StartTimer::Yes);
        firstStart(f);
        auto* stack = f.widget<QTabWidget>("Tabs")->findChild<QStackedWidget*>();
        QAccessibleInterface* pages = QAccessible::queryAccessibleInterface(stack);
        // A container, not a "layered pane" a reader announces on the way into a page.
        QCOMPARE(pages->role(), QAccessible::Client);
        for (const char* page : {"TabSheet1", "TabSheet3", "TabSheet6"}) {
            f.form.Tabs.setActivePage(*static_cast<tolvane::TabSheet*>(f.form.find(page)));
            QCOMPARE(pages->childCount(), 1);
            QCOMPARE(pages->child(0)->object(), f.window->widgetOf(page));
            QCOMPARE(pages->indexOfChild(face(f, page)), 0);
            QCOMPARE(pages->indexOfChild(face(f, "TabSheet2")), -1);
        }

        // What Qt tells of a hidden widget waits until it shows, if a reader may have met it;
        // else a reader reads it afresh when it shows. Before Qt 6.8, Qt tells assistive
        // technology only while a reader is present, which no test brings about offscreen; the
        // test tells what Qt would.
        constexpr bool qtTellsEverything = QT_VERSION >= QT_VERSION_CHECK(6, 8, 0);
        for (int page = 0; page < 6; ++page) f.window->ensurePage(page);
        QWidget* seen = f.window->widgetOf("LeInput2");
        QWidget* unseen = f.window->widgetOf("Button1");
        QWidget* shown = f.window->widgetOf("LeInput");
        auto tell = [](QWidget* widget, QAccessible::Event type) {
            QAccessibleEvent event(widget, type);
            tolvane::view::tellAssistiveTechnology(&event);
        };
        auto show = [&](tolvane::TabSheet& page, QWidget* widget) {
            f.showPage(page);
            if (!qtTellsEverything) tell(widget, QAccessible::ObjectShow);
        };
        show(f.form.TabSheet2, seen);
        f.showPage(f.form.TabSheet1);
        using Event = std::pair<QObject*, QAccessible::Event>;
        QList<Event> told;
        tolvane::view::setAccessibilityObserver([&](QAccessibleEvent* event) {
            const QList<QAccessible::Event> news{
                QAccessible::NameChanged, QAccessible::DescriptionChanged,
                QAccessible::StateChanged, QAccessible::ValueChanged, QAccessible::ObjectShow};
            const QList<QObject*> watched{seen, unseen, shown};
            if (news.contains(event->type()) && watched.contains(event->object()))
                told << Event(event->object(), event->type());
        });
        for (QWidget* hidden : {seen, unseen}) {
            tell(hidden, QAccessible::NameChanged);
            tell(hidden, QAccessible::DescriptionChanged);
            QAccessible::State checked;
            checked.checked = true;
            QAccessibleStateChangeEvent state(hidden, checked);
            tolvane::view::tellAssistiveTechnology(&state);
            // What a reader holds no copy of is read afresh.
            QAccessibleValueChangeEvent value(hidden, 1);
            tolvane::view::tellAssistiveTechnology(&value);
        }
        tell(shown, QAccessible::NameChanged);
        QCOMPARE(told, QList<Event>{Event(shown, QAccessible::NameChanged)});
        told.clear();
        show(f.form.TabSheet2, seen);
        QCOMPARE(told, (QList<Event>{{seen, QAccessible::NameChanged},
                                     {seen, QAccessible::DescriptionChanged},
                                     {seen, QAccessible::StateChanged},
                                     {seen, QAccessible::ObjectShow}}));
        told.clear();
        show(f.form.TabSheet5, unseen);
        QCOMPARE(told, QList<Event>{Event(unseen, QAccessible::ObjectShow)});
        tolvane::view::setAccessibilityObserver(nullptr);
    }

    void a_number_selected_to_be_typed_over_is_no_selection_for_a_reader() {
        WindowFixture f(StartTimer::Yes);
        firstStart(f);
        auto* length = f.widget<ModelLineEdit>("LeInput");
        QAccessibleTextInterface* text = face(f, "LeInput")->textInterface();

        // The Tab key selects the number, and so does Ctrl+Tab onto the page; for a reader there
        // is no selection, and so none that goes as a key is typed over it.
        f.window->widgetOf("ExitProg")->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), length);
        QCOMPARE(length->selectedText(), QStringLiteral("90"));
        QCOMPARE(text->selectionCount(), 0);
        QTest::keyClicks(length, QStringLiteral("12"));
        QCOMPARE(f.form.LeInput.text(), std::string("12"));
        f.window->widgetOf("SoundBox")->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab,
                        Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), length);
        QCOMPARE(length->selectedText(), QStringLiteral("12"));
        QCOMPARE(text->selectionCount(), 0);

        // A selection the user makes is one.
        QTest::keyClick(length, Qt::Key_Left, Qt::ShiftModifier);
        QCOMPARE(text->selectionCount(), 1);
        int start = -1, end = -1;
        text->selection(0, &start, &end);
        QCOMPARE(std::pair(start, end), std::pair(0, 1));
        QTest::keyClick(length, Qt::Key_A, Qt::ControlModifier);
        text->selection(0, &start, &end);
        QCOMPARE(std::pair(start, end), std::pair(0, 2));
    }

    void the_help_is_read_without_its_rules_at_the_places_on_screen() {
        WindowFixture f(StartTimer::Yes);
        firstStart(f);
        f.showPage(f.form.TabSheet6);
        auto* help = f.widget<QPlainTextEdit>("Memo1");
        QAccessibleInterface* reading = face(f, "Memo1");
        QAccessibleTextInterface* text = reading->textInterface();
        const QString shown = help->toPlainText();
        const QString read = text->text(0, text->characterCount());
        QCOMPARE(read.size(), shown.size());
        // Line by line: as shown, but a line that only draws a rule is blank.
        const QStringList shownLines = shown.split(QLatin1Char('\n'));
        const QStringList readLines = read.split(QLatin1Char('\n'));
        QCOMPARE(readLines.size(), shownLines.size());
        int rules = 0;
        for (qsizetype i = 0; i < shownLines.size(); ++i) {
            const QString line = shownLines[i].trimmed();
            const bool rule = line.size() >= 4 && (line.count(QLatin1Char('=')) == line.size() ||
                                                   line.count(QLatin1Char('-')) == line.size());
            rules += rule;
            QVERIFY2(rule ? readLines[i].trimmed().isEmpty() : readLines[i] == shownLines[i],
                     qPrintable(shownLines[i]));
        }
        QCOMPARE(rules, 13);
        // A rule line reads as blank; the line under the caret is the line on screen.
        int start = -1, end = -1;
        const QString first = text->textAtOffset(0, QAccessible::LineBoundary, &start, &end);
        QCOMPARE(start, 0);
        QVERIFY(first.trimmed().isEmpty());
        const int version = static_cast<int>(shown.indexOf(QStringLiteral("Version")));
        QVERIFY(text->textAtOffset(version, QAccessible::LineBoundary, &start, &end)
                    .contains(QStringLiteral("Version 1.95")));
        help->setFocus();
        text->setCursorPosition(version);
        QCOMPARE(help->textCursor().position(), version);
        QVERIFY(reading->state().readOnly);
        // The result key is told where a reader of the help hears it.
        QCOMPARE(reading->text(QAccessible::Description),
                 QStringLiteral("Клавиша F2 на любой странице повторяет её результат"));
    }

    void an_edit_with_an_up_down_reads_as_one_spin_box() {
        WindowFixture f(StartTimer::Yes);
        firstStart(f);
        QAccessibleInterface* spin = face(f, "LeInput");
        QCOMPARE(spin->role(), QAccessible::SpinBox);
        QCOMPARE(spin->text(QAccessible::Name), QStringLiteral("Введите длину фильма в минутах"));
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
        auto* tabBar = f.widget<QTabWidget>("Tabs")->tabBar();
        QAccessibleInterface* tabs = QAccessible::queryAccessibleInterface(tabBar);
        struct Case {
            Language language;
            const char* exit;
            QStringList pages;
        };
        const Case cases[] = {
            {Language::Russian,
             "Пока!",
             {"Битрейт", "Место на диске", "Калькулятор пропорций", "Калькулятор", "Хэлп", "Кто?"}},
            {Language::English,
             "See You!",
             {"Video rate", "Disk space", "Proportions calculator", "Calculator", "Help", "About"}},
        };
        for (const Case& c : cases) {
            f.pickLanguage(c.language);
            QCOMPARE(face(f, "ExitProg")->text(QAccessible::Name), QString::fromUtf8(c.exit));
            QStringList named, pages;
            for (int i = 0; i < 6; ++i) {
                named << tabs->child(i)->text(QAccessible::Name);
                pages << f.window->widgetOf(std::string(f.form.Tabs.pages()[i]->name()))
                             ->accessibleName();
            }
            QCOMPARE(named, c.pages);
            QCOMPARE(pages, c.pages);
        }
        // The tabs show their captions as drawn.
        QCOMPARE(tabBar->tabText(2), QStringLiteral("Prop.Calc"));
        QCOMPARE(face(f, "TabSheet3")->role(), QAccessible::PropertyPage);
        f.showPage(f.form.TabSheet5);
        QCOMPARE(face(f, "Itogo")->text(QAccessible::Name), QStringLiteral("="));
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
