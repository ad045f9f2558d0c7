// The window itself: its frame, focus and keyboard order, what assistive technology reads, that
// every text fits its fixed box in both languages, the start-up timer, the locale, the error box.

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "app/content.h"
#include "app/session/ending.h"
#include "app/view/desktop.h"
#include "app/view/font_book.h"
#include "app/view/layout.h"
#include "fixture.h"

using tolvane::testing::hangLimitMs;
using tolvane::testing::WindowFixture;

namespace {

QStringList focusWalk(QWidget* window, int steps) {
    QStringList names;
    for (int i = 0; i < steps; ++i) {
        QWidget* focus = QApplication::focusWidget();
        // The key goes to the focused widget, as a user's press would. With no focus, the window
        // takes it, so the walk can still begin.
        QTest::keyClick(focus ? focus : window, Qt::Key_Tab);
        focus = QApplication::focusWidget();
        names << (focus ? focus->objectName() : QStringLiteral("<none>"));
    }
    return names;
}

// Texts that cannot fit their fixed box, as "name: text (needed > available)".
QStringList cutOffTexts(const QWidget* window) {
    QStringList cut;
    // Only labels with both a text and an object name are measured.
    for (const QLabel* label : window->findChildren<QLabel*>()) {
        if (label->text().isEmpty() || label->objectName().isEmpty()) continue;
        const QFontMetrics metrics(label->font());
        // The text's advance in the label's own font is the width it needs. Comparing it with the
        // label's width catches a cut on the right.
        const int needed = metrics.horizontalAdvance(label->text());
        // Height check: the line height (ascent plus descent) may exceed the label by one pixel at
        // most. With ascent 11 and descent 3, a label 13 high passes and one 12 high fails.
        if (needed > label->width() || metrics.ascent() + metrics.descent() > label->height() + 1)
            cut << QStringLiteral("%1: %2 (%3 > %4)")
                       .arg(label->objectName(), label->text())
                       .arg(needed)
                       .arg(label->width());
    }
    // Buttons are checked for width only, and only those with an object name.
    for (const QPushButton* button : window->findChildren<QPushButton*>()) {
        if (button->objectName().isEmpty()) continue;
        const int needed = QFontMetrics(button->font()).horizontalAdvance(button->text());
        // Four pixels of the button's width are left out of the room for its text. A button 75
        // wide takes text with an advance of up to 71.
        if (needed > button->width() - 4)
            cut << QStringLiteral("%1: %2").arg(button->objectName(), button->text());
    }
    // Labels that grow with their text must stop short of the box of the result beside them.
    for (const auto& [label, box] :
         {std::pair{"Label4", "Bevel1"}, std::pair{"Label8", "Bevel2"}}) {
        // Both widgets must exist under these names, since the pointers are used without a check.
        const QWidget* grown = window->findChild<QLabel*>(QString::fromLatin1(label));
        const QWidget* next = window->findChild<QWidget*>(QString::fromLatin1(box));
        // geometry().right() is inclusive. A label whose last pixel is at 99 passes beside a box
        // at x 100, and one ending at 100 fails.
        if (grown->geometry().right() >= next->x()) cut << QString::fromLatin1(label);
    }
    // The Tabs widget must exist. Only the last tab is measured, because a row of tabs that
    // overflows pushes its last tab out first.
    const QTabBar* bar = window->findChild<QTabWidget*>(QStringLiteral("Tabs"))->tabBar();
    // The last tab fits when its inclusive right edge is at most width minus one.
    if (bar->tabRect(bar->count() - 1).right() >= bar->width()) cut << QStringLiteral("tabs");
    return cut;
}

// What a function of the window gave when the window was first shown.
class ShowSpy : public QObject {
public:
    // The callback is kept and called at most once, at the window's first Show event.
    ShowSpy(QWidget& window, std::function<std::pair<int, bool>()> look) : look_(std::move(look)) {
        // An event filter sees the Show event before the window handles it. The callback's result
        // therefore reflects the state as the window first comes on screen.
        window.installEventFilter(this);
    }
    // Stays empty until the first Show. A test that compares it with a pair fails if the window
    // was never shown.
    std::optional<std::pair<int, bool>> seen;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // The `!seen` check keeps only the first Show, so later shows leave the recorded pair
        // unchanged.
        if (event->type() == QEvent::Show && !seen) seen = look_();
        // Returning false passes every event on, so the spy watches without changing the window's
        // behaviour.
        return false;
    }

private:
    std::function<std::pair<int, bool>()> look_;
};

QString accessibleText(QWidget* widget, QAccessible::Text which) {
    // A widget with no accessible interface yields an empty string. A comparison then fails
    // instead of crashing.
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(which) : QString();
}

// The names of the labels that announce a control.
QStringList labelsOf(QWidget* widget) {
    QStringList names;
    // Each Label relation pairs an interface with its relation flags, and only the interface is
    // used. The widget must have an accessible interface of its own, since that one is used
    // unchecked.
    for (const auto& [label, relation] :
         QAccessible::queryAccessibleInterface(widget)->relations(QAccessible::Label))
        names << label->text(QAccessible::Name);
    return names;
}

QString q(std::string_view text) {
    // Uses the view's size, so the text need not end in a null character, and it is read as UTF-8.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

// Qt Test runs each private slot as a test function, with initTestCase once before the rest. Each
// test builds its own WindowFixture, so no window state carries over between tests.
class WindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { tolvane::view::prepareApplication(); }

    void the_window_has_a_fixed_client_area_and_no_maximise_button() {
        WindowFixture f;
        QVERIFY(f.show());
        QWidget* window = f.window.get();

        // Size, minimum and maximum are all 339 by 390, so the client area cannot be resized.
        QCOMPARE(window->size(), QSize(339, 390));
        QCOMPARE(window->minimumSize(), QSize(339, 390));
        QCOMPARE(window->maximumSize(), QSize(339, 390));
        QCOMPARE(window->windowTitle(), QStringLiteral("Tolvane v1.95"));
        QCOMPARE(QApplication::applicationName(), QStringLiteral("Tolvane"));
        const Qt::WindowFlags flags = window->windowFlags();
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        QVERIFY(flags & Qt::WindowMinimizeButtonHint);
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(flags & Qt::WindowSystemMenuHint);
        // Centred before the window manager adds its frame, which may shift it by a border.
        const QPoint offCentre = window->geometry().center() -
                                 QGuiApplication::primaryScreen()->availableGeometry().center();
        // The Manhattan length bounds the sum of both offsets. An offset of 3,-4 gives 7 and
        // passes, and 5,5 gives 10 and fails.
        QVERIFY2(offCentre.manhattanLength() <= 8,
                 qPrintable(QStringLiteral("%1,%2").arg(offCentre.x()).arg(offCentre.y())));
        // Tabs is two pixels narrower than the window. Image9 starts at row 322, and its 68 rows
        // end at 390, the window's bottom edge.
        QCOMPARE(f.window->widgetOf("Tabs")->geometry(), QRect(0, 0, 337, 249));
        QCOMPARE(f.window->widgetOf("Image9")->geometry(), QRect(0, 322, 339, 68));
    }

    void the_first_focus_is_LangBox_and_Tab_follows_the_keyboard_order() {
        WindowFixture f;
        QVERIFY(f.show());
        // The tab bar's name is read from the widget, so the expected list matches whatever name
        // it carries.
        const QString tabBar = f.widget<QTabWidget>("Tabs")->tabBar()->objectName();
        QCOMPARE(QApplication::focusWidget(), f.window->widgetOf("LangBox"));
        // On the page shown first, four presses come back to LangBox: the keyboard order is a
        // cycle of four stops.
        QCOMPARE(focusWalk(f.window.get(), 4),
                 QStringList({"ExitProg", tabBar, "Memo1", "LangBox"}));
        QCOMPARE(QApplication::focusWidget(), f.window->widgetOf("LangBox"));

        f.showPage(f.form.TabSheet1);
        // VideoRadioB1 is a stop here because it is the selected button of its pair.
        QCOMPARE(focusWalk(f.window.get(), 10),
                 QStringList({"ExitProg", tabBar, "LeInput", "SoundBox", "SoundBox1", "HDDSpaceG",
                              "DiInput", "VideoRadioB1", "SoundBox11", "LangBox"}));

        // Of the radio pair, only the selected button is a stop.
        f.form.VideoRadioB2.select();
        // Focus starts at DiInput, so the next press reaches the radio pair. After selecting
        // VideoRadioB2, it replaces VideoRadioB1 as the stop.
        f.window->widgetOf("DiInput")->setFocus();
        QCOMPARE(focusWalk(f.window.get(), 2), QStringList({"VideoRadioB2", "SoundBox11"}));

        f.showPage(f.form.TabSheet3);
        // Focus is set explicitly, so the walk starts from a known stop whatever the previous page
        // left focused.
        f.window->widgetOf("LangBox")->setFocus();
        QCOMPARE(focusWalk(f.window.get(), 7),
                 QStringList({"ExitProg", tabBar, "FFac", "PC16", "AspectRatioChoice",
                              "AspectRadioB1", "LangBox"}));

        f.showPage(f.form.TabSheet5);
        // Starting from ExitProg, the first press lands on the tab bar, and the 22 stops end back
        // at LangBox.
        f.window->widgetOf("ExitProg")->setFocus();
        QCOMPARE(focusWalk(f.window.get(), 22),
                 QStringList({tabBar,     "Button1", "Button2",   "Button3", "Button4",  "Button5",
                              "Button6",  "Button7", "Button8",   "Button9", "Button10", "Itogo",
                              "Button12", "Multi",   "Raznost",   "Summa",   "Multi16",  "Delen16",
                              "Multi32",  "Delen32", "ResetCalc", "LangBox"}));
    }

    void inputs_are_named_by_their_labels_in_the_current_language_in_full_words() {
        WindowFixture f;
        f.showPage(f.form.TabSheet1);
        QVERIFY(f.show());
        auto name = [&f](const char* control) {
            return accessibleText(f.window->widgetOf(control), QAccessible::Name);
        };

        // No language applied yet: the creation captions, said in English.
        QCOMPARE(name("LeInput"), QStringLiteral("Input Length Video (minutes)"));
        QCOMPARE(name("SoundBox"), QStringLiteral("Input Sound Rate"));
        QCOMPARE(name("SoundBox11"), QStringLiteral("Input Sound Rate 3"));
        QCOMPARE(name("HDDSpaceG"), QStringLiteral("Input space in megabytes"));
        QCOMPARE(name("DiInput"), QStringLiteral("Custom space in megabytes"));
        // The radio buttons say what they choose.
        QCOMPARE(name("VideoRadioB1"), QStringLiteral("Space from the list"));
        QCOMPARE(name("VideoRadioB2"), QStringLiteral("Custom space in megabytes"));
        QCOMPARE(name("LangBox"), QStringLiteral("Language"));
        // The smiley of the first caption is not spelt out.
        QCOMPARE(accessibleText(f.window->widgetOf("Output"), QAccessible::Description),
                 QStringLiteral("Set Video DivX Bitrate"));

        // Picking Russian renames the controls already built.
        f.pickLanguage(tolvane::lang::Language::Russian);
        QCOMPARE(name("LeInput"), QStringLiteral("Введите длину фильма в минутах"));
        QCOMPARE(name("SoundBox1"), QStringLiteral("Введите поток аудио 2"));
        QCOMPARE(name("DiInput"), QStringLiteral("Своё место в мегабайтах"));
        QCOMPARE(name("VideoRadioB1"), QStringLiteral("Место из списка"));
        QCOMPARE(accessibleText(f.window->widgetOf("Output"), QAccessible::Description),
                 QStringLiteral("Установите битрейт DivX"));
        // The labels read as they name, and are drawn as they are.
        QCOMPARE(name("Label4"), QStringLiteral("Установите битрейт DivX"));
        // The accessible name is the full phrase, while the drawn text stays abbreviated. Label4
        // is drawn as "Устан. DivX битрейт:" but read as "Установите битрейт DivX".
        QCOMPARE(f.widget<QLabel>("Label4")->text(), QStringLiteral("Устан. DivX битрейт:"));
        QCOMPARE(f.widget<QLabel>("Label15")->text(), QStringLiteral("Место (Mb):"));

        // A page built later is named in the language the window already speaks.
        f.showPage(f.form.TabSheet3);
        // TabSheet3 is built only now, after the switch, and its names are already Russian.
        QCOMPARE(name("PC16"), QStringLiteral("Введите ширину кадра"));
        QCOMPARE(name("AspectRadioB2"), QStringLiteral("Свой размер кадра"));
        QCOMPARE(name("Label12"), QStringLiteral("Необходимая высота кадра"));
        QCOMPARE(f.widget<QLabel>("Label12")->text(), QStringLiteral("Необход. высота кадра:"));
        f.showPage(f.form.TabSheet2);
        QCOMPARE(accessibleText(f.window->widgetOf("Output2"), QAccessible::Description),
                 QStringLiteral("Необходимое место на диске"));
        QCOMPARE(name("DiInput2"), QStringLiteral("Введите битрейт DivX в килобитах в секунду"));
    }

    void lists_are_announced_by_the_caption_of_their_label() {
        WindowFixture f;
        f.showPage(f.form.TabSheet1);
        QVERIFY(f.show());
        auto labels = [&f](const char* list) { return labelsOf(f.window->widgetOf(list)); };

        QCOMPARE(labels("LangBox"), QStringList{"Language"});
        QCOMPARE(labels("SoundBox"), QStringList{"Input Sound Rate"});
        QCOMPARE(labels("HDDSpaceG"), QStringList{"Input space in megabytes"});

        f.pickLanguage(tolvane::lang::Language::Russian);
        QCOMPARE(labels("SoundBox11"), QStringList{"Введите поток аудио 3"});
        QCOMPARE(labels("LangBox"), QStringList{"Язык"});
        f.showPage(f.form.TabSheet3);
        QCOMPARE(labels("AspectRatioChoice"), QStringList{"Размер кадра, ширина к высоте"});

        // Every list of the window, on every page.
        for (int page = 0; page < 6; ++page) f.window->ensurePage(page);
        const auto lists = f.window->findChildren<QComboBox*>();
        QCOMPARE(lists.size(), 9);
        // Each list must have exactly one labelling relation. The failure message names the list
        // that does not.
        for (QComboBox* list : lists)
            QVERIFY2(labelsOf(list).size() == 1, qPrintable(list->objectName()));
    }

    void controls_read_as_what_they_are() {
        WindowFixture f;
        f.showPage(f.form.TabSheet1);
        QVERIFY(f.show());
        auto face = [&f](const char* name) {
            return QAccessible::queryAccessibleInterface(f.window->widgetOf(name));
        };

        QCOMPARE(face("VideoRadioB1")->role(), QAccessible::RadioButton);
        QVERIFY(face("VideoRadioB1")->state().checked);
        QCOMPARE(face("VideoRadioB2")->role(), QAccessible::RadioButton);
        QVERIFY(!face("VideoRadioB2")->state().checked);
        // The unchecked radio button offers the toggle action.
        QVERIFY(face("VideoRadioB2")
                    ->actionInterface()
                    ->actionNames()
                    .contains(QAccessibleActionInterface::toggleAction()));

        // An edit with an up-down is one spin box, with the arrows as its actions.
        QAccessibleInterface* spin = face("LeInput");
        QCOMPARE(spin->role(), QAccessible::SpinBox);
        QCOMPARE(spin->text(QAccessible::Name), QStringLiteral("Input Length Video (minutes)"));
        // mid(0, 2) compares only the first two actions, so further actions do not affect the
        // test.
        QCOMPARE(spin->actionInterface()->actionNames().mid(0, 2),
                 QStringList({QAccessibleActionInterface::increaseAction(),
                              QAccessibleActionInterface::decreaseAction()}));
        // The spin box's range is 1 to 240, starting at 1.
        QCOMPARE(spin->valueInterface()->currentValue(), QVariant(1));
        QCOMPARE(spin->valueInterface()->minimumValue(), QVariant(1));
        QCOMPARE(spin->valueInterface()->maximumValue(), QVariant(240));
        // The text is set on the form's edit, not on the widget. Both the value interface and the
        // Value text must follow it, giving 57.
        f.form.LeInput.setText("57");
        QCOMPARE(spin->valueInterface()->currentValue(), QVariant(57));
        QCOMPARE(spin->text(QAccessible::Value), QStringLiteral("57"));

        QCOMPARE(face("Image1")->role(), QAccessible::Graphic);
        QCOMPARE(face("Image1")->text(QAccessible::Name), QStringLiteral("Video length"));
        QVERIFY(!face("Image1")->text(QAccessible::Description).isEmpty());

        QAccessibleInterface* banner = face("Image9");
        QCOMPARE(banner->role(), QAccessible::Link);
        QCOMPARE(banner->text(QAccessible::Name), QStringLiteral("Tolvane logo"));
        // The banner's description is the content's first web address, converted with q.
        QCOMPARE(banner->text(QAccessible::Description), q(tolvane::content::webAddress1));

        f.showPage(f.form.TabSheet4);
        // On TabSheet4, each of these labels is a link whose name is its own caption.
        for (const char* name : {"Label26", "Label22", "Label25", "Label28"}) {
            QAccessibleInterface* link = face(name);
            QCOMPARE(link->role(), QAccessible::Link);
            // find returns null for an unknown name, and then the expected name is an empty
            // string.
            QCOMPARE(
                link->text(QAccessible::Name),
                q(f.form.find(name) ? static_cast<tolvane::Label*>(f.form.find(name))->caption()
                                    : std::string()));
            // A press opens it; on the About page the Tab key reaches it.
            QCOMPARE(link->actionInterface()->actionNames().value(0),
                     QAccessibleActionInterface::pressAction());
            QVERIFY(link->state().focusable);
        }
    }

    void names_that_no_label_gives_follow_the_language() {
        WindowFixture f;
        f.showPage(f.form.TabSheet1);
        QVERIFY(f.show());
        // Pages 3 and 4 are built without being shown, so the controls queried below exist.
        f.window->ensurePage(3);
        f.window->ensurePage(4);
        auto name = [&f](const char* control) {
            return accessibleText(f.window->widgetOf(control), QAccessible::Name);
        };

        QCOMPARE(name("Memo1"), QStringLiteral("Help"));
        QCOMPARE(name("CalcOut"), QStringLiteral("Result"));
        QCOMPARE(name("Image1"), QStringLiteral("Video length"));

        // The language is set through the model's position, not pickLanguage. The assertions show
        // that 0 gives Russian names.
        f.form.LangBox.setPosition(0);
        QCOMPARE(name("Memo1"), QStringLiteral("Справка"));
        QCOMPARE(name("CalcOut"), QStringLiteral("Результат"));
        QCOMPARE(name("Image9"), QStringLiteral("Логотип Tolvane"));
        // A page built later speaks the language already picked.
        f.showPage(f.form.TabSheet3);
        // Image11 is built after the switch and already reads in Russian.
        QCOMPARE(name("Image11"), QStringLiteral("Схема кадра"));

        // Position 1 returns to English. Both the page built late and CalcOut follow it.
        f.form.LangBox.setPosition(1);
        QCOMPARE(name("Image11"), QStringLiteral("Frame diagram"));
        QCOMPARE(name("CalcOut"), QStringLiteral("Result"));
    }

    void result_labels_expose_their_text_to_assistive_technology() {
        WindowFixture f;
        f.showPage(f.form.TabSheet1);
        QVERIFY(f.show());
        QWidget* output = f.window->widgetOf("Output");

        // The caption is set on the model's label, and the accessible name follows it.
        f.form.Output.setCaption("474 Kbit/s");

        QCOMPARE(accessibleText(output, QAccessible::Name), QStringLiteral("474 Kbit/s"));
        // Described by its label in words, without the smiley a reader would spell out.
        QCOMPARE(accessibleText(output, QAccessible::Description),
                 QStringLiteral("Set Video DivX Bitrate"));
        f.showPage(f.form.TabSheet5);
        QCOMPARE(accessibleText(f.window->widgetOf("Delen16"), QAccessible::Name),
                 QStringLiteral("/16"));
        // The calculator's result reads 0 before any key is pressed.
        QCOMPARE(accessibleText(f.window->widgetOf("CalcOut"), QAccessible::Value),
                 QStringLiteral("0"));
    }

    void no_text_is_cut_off_in_either_language() {
        WindowFixture f;
        QVERIFY(f.show());
        // All six pages are built, so every label and button is measured, not only those of the
        // current page.
        for (int page = 0; page < 6; ++page) f.window->ensurePage(page);
        // cutOffTexts measures in each label's own font. This confirms the face those measurements
        // are made in.
        QCOMPARE(QFontInfo(f.window->widgetOf("Label1")->font()).family(),
                 QStringLiteral("Liberation Sans"));

        QCOMPARE(cutOffTexts(f.window.get()), QStringList());
        f.pickLanguage(tolvane::lang::Language::Russian);
        // Russian captions differ in width from English ones, so each language is measured in
        // turn. The switch back to English checks that texts condensed for Russian are restored.
        QCOMPARE(cutOffTexts(f.window.get()), QStringList());
        f.pickLanguage(tolvane::lang::Language::English);
        QCOMPARE(cutOffTexts(f.window.get()), QStringList());
        // The widest results the pages write.
        f.form.Output.setCaption("Set Length Video!!!");
        f.form.PC9.setCaption("-7200");
        QCOMPARE(cutOffTexts(f.window.get()), QStringList());
    }

    void fixed_captions_are_condensed_as_measuring_them_would_condense_them() {
        using tolvane::view::Kind;
        WindowFixture f;
        // All pages are built without showing the window. Fonts are compared, not pixels, so no
        // show is needed.
        for (int page = 0; page < 6; ++page) f.window->ensurePage(page);
        tolvane::view::FontBook fonts;
        // Else the window measures every caption, and this test compares measuring with itself.
        QVERIFY2(fonts.captionListHolds(), "the window's face measures otherwise than the list");

        QStringList differ;
        auto compare = [&] {
            for (const tolvane::view::ControlLayout& row : tolvane::view::controlLayouts) {
                // Only labels and buttons with fixed captions are compared. Rows that size
                // themselves or whose text is computed are skipped.
                if ((row.kind != Kind::Label && row.kind != Kind::Button) || row.autoSize ||
                    row.computed)
                    continue;
                // For a button row the Label view is null, and the caption is read through the
                // Button view instead.
                const auto* label = row.control.as<tolvane::Label>(f.form);
                const std::string& caption =
                    label ? label->caption() : row.control.as<tolvane::Button>(f.form)->caption();
                // The font that measuring would pick for this caption, in the room the layout
                // gives it.
                const QFont measured = fonts.fitting(QString::fromStdString(caption),
                                                     tolvane::view::MainWindow::captionRoom(row),
                                                     row.text, tolvane::view::narrowestStretch);
                const QFont shown = f.window->widgetOf(row.control.of(f.form))->font();
                // Only letter spacing is compared. Each difference is recorded as name, caption,
                // shown and measured values.
                if (shown.letterSpacing() != measured.letterSpacing())
                    differ << QStringLiteral("%1 \"%2\": %3, measured %4")
                                  .arg(QString::fromUtf8(row.name.data(),
                                                         static_cast<qsizetype>(row.name.size())),
                                       QString::fromStdString(caption))
                                  .arg(shown.letterSpacing())
                                  .arg(measured.letterSpacing());
            }
        };
        // The same comparison runs in the first language, in Russian and back in English.
        // Differences from all three are collected, so one failure lists them all.
        compare();
        f.pickLanguage(tolvane::lang::Language::Russian);
        compare();
        f.pickLanguage(tolvane::lang::Language::English);
        compare();
        QCOMPARE(differ, QStringList());
    }

    void the_timer_ticks_once_then_stops_and_the_tabs_follow_the_model() {
        WindowFixture f(tolvane::testing::StartTimer::Yes);
        auto* tabs = f.widget<QTabWidget>("Tabs");
        // Index 4 is the Help! page, and the timer is still armed before the window is shown.
        QCOMPARE(tabs->currentIndex(), 4);  // Help! until the first tick
        QVERIFY(f.form.Timer1.enabled());

        QVERIFY(f.show());
        // QTRY polls with the event loop running, up to hangLimitMs, until the single tick has
        // disabled the timer.
        QTRY_VERIFY_WITH_TIMEOUT(!f.form.Timer1.enabled(), hangLimitMs);
        QCOMPARE(tabs->currentIndex(), f.form.Tabs.activeIndex());
        // The page the model chose is current and has been built.
        QVERIFY(f.window->pageBuilt(f.form.Tabs.activeIndex()));
    }

    // However long building the window took, shorter than the timer's interval or longer, the
    // restore runs as the window is first asked to come on screen, and never from the event loop.
    void the_first_tick_runs_as_the_window_comes_on_screen_however_long_the_build_took() {
        // Each case uses a fresh fixture, so the fast and slow builds do not share a timer or
        // window.
        for (const bool slowBuild : {false, true}) {
            WindowFixture f(tolvane::testing::StartTimer::Yes);
            // A slow build: the interval passes, and an event loop runs, before the show.
            if (slowBuild) QTest::qWait(3 * f.form.Timer1.interval());
            QVERIFY2(f.form.Timer1.enabled(), "the tick ran before the window was shown");
            auto* tabs = f.widget<QTabWidget>("Tabs");
            QCOMPARE(tabs->currentIndex(), 4);

            // Captures the current tab and whether page 0 is built at the first Show event.
            ShowSpy spy(*f.window, [&f, tabs] {
                return std::pair(tabs->currentIndex(), f.window->pageBuilt(0));
            });
            QVERIFY(f.show());
            // Once show returns, the single tick has already run.
            QVERIFY(!f.form.Timer1.enabled());
            // On screen for the first time already restored, VideoRate built.
            QCOMPARE(spy.seen, std::optional(std::pair(0, true)));
            QVERIFY(f.errors.empty());
        }
    }

    void a_restore_that_fails_before_the_window_is_shown_shows_its_box_over_the_help_page() {
        QTemporaryDir dir;
        QFile shortFile(dir.filePath("Tolvane.ini"));
        // A ten-byte file stands where the settings are read. The restore then fails with the
        // end-of-file error checked below.
        QVERIFY(shortFile.open(QIODevice::WriteOnly) && shortFile.write("0123456789") == 10);
        shortFile.close();
        // Stays null until the window exists. The sink's callback dereferences it, so an error
        // must not be reported before the window is assigned.
        tolvane::view::MainWindow* boxParent = nullptr;
        tolvane::session::Ending ending;
        tolvane::TForm1 form(
            ending.errorSink([&boxParent] { return boxParent->errorBoxParent(); }));
        form.setSettingsFile(
            tolvane::settings::SettingsFile(dir.filePath("Tolvane.ini").toStdString()));
        const auto window = std::make_unique<tolvane::view::MainWindow>(form);
        boxParent = window.get();

        QString text;
        bool windowShown = false, helpBuilt = false;
        int page = -1;
        // If the box never closes, this closes whatever is modal after hangLimitMs, so the test
        // does not hang.
        QTimer::singleShot(hangLimitMs, window.get(), [] {
            if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
        });
        // A zero-delay timer runs once an event loop runs, here inside the error box's modal loop.
        // It records the state, then presses Ok.
        QTimer::singleShot(0, window.get(), [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            text = box->text();
            windowShown = window->isVisible() && box->parentWidget() == window.get();
            page = window->findChild<QTabWidget*>(QStringLiteral("Tabs"))->currentIndex();
            helpBuilt = window->pageBuilt(4);
            box->button(QMessageBox::Ok)->click();
        });
        // The failing restore runs as the window comes on screen. show returns only after the box
        // is closed, which is why the values are read afterwards.
        window->show();

        QCOMPARE(text, QStringLiteral("Read beyond end of file."));
        QVERIFY(windowShown);
        // The box sits over the Help! page at index 4, already built.
        QCOMPARE(page, 4);
        QVERIFY(helpBuilt);
        QVERIFY(!form.Timer1.enabled());
        // The window stays on screen after the error box is closed.
        QVERIFY(window->isVisible());
    }

    void the_decimal_separator_comes_from_the_locale() {
        struct Case {
            QString point;
            char separator;
        };
        // Only a single '.', ',' or apostrophe is taken as the separator. Empty text, two
        // characters, a digit, a sign, an exponent letter, a space, U+066B and a no-break space
        // all fall back to '.'.
        const Case cases[] = {{".", '.'}, {",", ','},      {"'", '\''},    {"", '.'},  {",,", '.'},
                              {"5", '.'}, {"-", '.'},      {"+", '.'},     {"E", '.'}, {"e", '.'},
                              {" ", '.'}, {"\u066b", '.'}, {"\u00a0", '.'}};
        for (const Case& c : cases)
            QCOMPARE(tolvane::view::decimalSeparatorFrom(c.point), c.separator);

        WindowFixture f;
        // A fresh form starts with the system's separator.
        QCOMPARE(f.form.decimalSeparator(), tolvane::view::systemDecimalSeparator());
        f.form.setDecimalSeparator('#');
        // After the separator is forced to '#', a LocaleChange event sent to the window resets it
        // to the system's.
        QEvent change(QEvent::LocaleChange);
        QApplication::sendEvent(f.window.get(), &change);
        QCOMPARE(f.form.decimalSeparator(), tolvane::view::systemDecimalSeparator());
    }

    void the_error_box_is_a_modal_critical_box_captioned_Tolvane() {
        // A bare widget serves as the parent, so the box is tested apart from the main window.
        QWidget parent;
        QString title, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
        QWidget* boxParent = nullptr;
        bool modal = false;
        // Should the box not appear as expected, close whatever is modal rather than hang.
        QTimer::singleShot(hangLimitMs, &parent, [] {
            if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
        });
        // Runs inside the box's modal loop, records its properties, then presses Ok so the call
        // below returns.
        QTimer::singleShot(0, &parent, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            buttons = box->standardButtons();
            boxParent = box->parentWidget();
            modal = box->isModal();
            box->button(QMessageBox::Ok)->click();
        });

        tolvane::session::Ending ending;
        // errorSink takes a function that gives the parent and returns a callable. Calling it with
        // a message shows the box, and the call returns only after the box is closed.
        ending.errorSink([&parent] { return &parent; })("'abc' is not a valid integer value.");

        QCOMPARE(title, QStringLiteral("Tolvane"));
        QCOMPARE(text, QStringLiteral("'abc' is not a valid integer value."));
        QCOMPARE(icon, QMessageBox::Critical);
        QCOMPARE(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(boxParent, &parent);
        QVERIFY(modal);
    }
};

// Expands to a main that creates the QApplication and runs every test slot of WindowTest.
QTEST_MAIN(WindowTest)
#include "window_test.moc"
