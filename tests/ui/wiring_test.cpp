// The view turns real user input into the model's user verbs and shows what the model changed.

#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include "app/content.h"
#include "app/view/desktop.h"
#include "app/view/widgets.h"
#include "fixture.h"

using tolvane::testing::hangLimitMs;
using tolvane::testing::WindowFixture;

namespace {

// Builds the QString from the view's pointer and byte count, so a string_view that is not
// null-terminated is still read only up to its size, and UTF-8 text such as the help file keeps
// its non-ASCII characters.
QString q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Replaces the text of an edit with keystrokes, as a user does.
void retype(QLineEdit* edit, const QString& text) {
    // Ctrl+A selects the whole text first, so the keystrokes that follow replace it instead of
    // being added to what the edit already held.
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, text);
}

// 90 minutes, 384 and 128 kbit/s and no third stream, on a 650 MB disc.
void prepareVideoRate(tolvane::TForm1& form) {
    // Sets positions directly in the model before any window exists, so the window is built
    // already showing these picks and no user event fires for them.
    form.HDDSpaceG.setPosition(0);
    form.SoundBox.setPosition(1);
    form.SoundBox1.setPosition(8);
    form.SoundBox11.setPosition(21);
}

// Reads the WindowText role because that is the palette colour a QLabel draws its text with, which
// is how the tests see a colour the model gave a label.
QColor textColour(const QWidget* widget) { return widget->palette().color(QPalette::WindowText); }

}  // namespace

// Each slot builds its own WindowFixture, so every test starts from a fresh model and window;
// f.form is the model, the widgets are found by the model's control names, and f.errors collects
// the messages the model reports.
class WiringTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once before every other slot, so the application-wide setup is done before any fixture
    // builds a window.
    void initTestCase() { tolvane::view::prepareApplication(); }

    void typing_a_length_into_LeInput_recomputes_the_bitrate() {
        WindowFixture f;
        prepareVideoRate(f.form);
        // The page is chosen before show() because a page's widgets exist only once it has been
        // shown, and widget lookups on an unbuilt page would find nothing.
        f.showPage(f.form.TabSheet1);
        QVERIFY(f.show());
        auto* edit = f.widget<QLineEdit>("LeInput");
        QVERIFY(edit);

        retype(edit, QStringLiteral("90"));

        // The model's text is checked as well as the widget's, because typing must reach the
        // model; the widget alone could show "90" without the model having heard of it.
        QCOMPARE(f.form.LeInput.text(), std::string("90"));
        QCOMPARE(edit->text(), QStringLiteral("90"));
        // The caption is the model's result for the inputs set by prepareVideoRate with a 90
        // minute length; the label must show the same string after the model changes it.
        QCOMPARE(f.form.Output.caption(), std::string("474 Kbit/s"));
        QCOMPARE(f.widget<QLabel>("Output")->text(), QStringLiteral("474 Kbit/s"));
        QVERIFY(f.errors.empty());
    }

    void typing_abc_into_LeInput_reports_the_integer_error_with_a_full_stop() {
        WindowFixture f;
        f.showPage(f.form.TabSheet1);
        QVERIFY(f.show());

        retype(f.widget<QLineEdit>("LeInput"), QStringLiteral("abc"));

        // Every keystroke is an edit of its own; the last one leaves "abc".
        QCOMPARE(f.form.LeInput.text(), std::string("abc"));
        // Checked before back() so that an empty error list fails cleanly instead of reading past
        // the end.
        QVERIFY(!f.errors.empty());
        // The last message belongs to the final keystroke, whose text is the complete "abc".
        QCOMPARE(f.errors.back(), std::string("'abc' is not a valid integer value."));
    }

    void picking_a_sound_rate_recomputes_by_mouse_and_by_arrow_key() {
        WindowFixture f;
        prepareVideoRate(f.form);
        // Position -1 leaves the list with no pick, so the mouse pick below is a real change from
        // nothing to index 1.
        f.form.SoundBox.setPosition(-1);
        f.form.LeInput.setText("90");
        f.showPage(f.form.TabSheet1);
        QVERIFY(f.show());
        auto* list = f.widget<QComboBox>("SoundBox");
        QCOMPARE(list->currentIndex(), -1);
        // The 22 visible rows match the 22 items of the audio lists, so the whole list opens
        // without a scroll bar.
        QCOMPARE(list->maxVisibleItems(), 22);

        // pickWithMouse returns false if the pick could not be made by mouse, and QVERIFY then
        // stops the test before the model checks run.
        QVERIFY(tolvane::testing::pickWithMouse(*list, 1));  // 384 kbit/s
        QCOMPARE(f.form.SoundBox.position(), 1);
        QCOMPARE(list->currentIndex(), 1);
        QCOMPARE(f.form.Output.caption(), std::string("474 Kbit/s"));

        // An arrow key on the closed list is a pick too.
        list->setFocus();
        // Key_Down on the closed list moves from index 1 to index 2 without opening the popup, and
        // the model must treat that as a pick and recompute.
        QTest::keyClick(list, Qt::Key_Down);  // 192 kbit/s
        QCOMPARE(f.form.SoundBox.position(), 2);
        // Only the audio pick changed since the 474 Kbit/s check, so the new caption comes from
        // index 2 alone.
        QCOMPARE(f.form.Output.caption(), std::string("666 Kbit/s"));
        QCOMPARE(f.widget<QLabel>("Output")->text(), QStringLiteral("666 Kbit/s"));
    }

    void an_open_audio_list_drops_below_its_box_with_all_22_items() {
        WindowFixture f;
        f.showPage(f.form.TabSheet1);
        QVERIFY(f.show());
        auto* list = f.widget<QComboBox>("SoundBox11");

        // The popup opens asynchronously, so the test waits below, up to hangLimitMs, instead of
        // assuming it is visible right after the click.
        QTest::mouseClick(list, Qt::LeftButton);
        QAbstractItemView* items = list->view();
        QVERIFY(QTest::qWaitFor([items] { return items->isVisible(); }, hangLimitMs));

        // The popup's top edge must be at or below the bottom edge of the box, in global
        // coordinates, so the list drops down instead of covering the box.
        QVERIFY(items->mapToGlobal(QPoint(0, 0)).y() >=
                list->mapToGlobal(QPoint(0, list->height())).y());
        // Index 21 is the 22nd and last item; its rectangle lying inside the viewport means the
        // last item shows without scrolling.
        const QRect last = items->visualRect(items->model()->index(21, 0));
        QVERIFY(items->viewport()->rect().contains(last));
        QCOMPARE(list->toolTip(), QStringLiteral("Use AVIMux for added second stream"));
        // Closed so that no open popup is left when the fixture destroys the window.
        list->hidePopup();
    }

    void opening_HDDSpaceG_selects_the_preset_before_the_items_show() {
        WindowFixture f;
        f.showPage(f.form.TabSheet1);
        QVERIFY(f.show());
        // The custom size is selected first, so that switching back to the preset when the list
        // opens is a change the test can see.
        f.form.VideoRadioB2.select();
        auto* list = f.widget<QComboBox>("HDDSpaceG");
        bool itemsShownAtDropDown = true;
        // The model's own handler is kept and called from the wrapper, so the model still reacts
        // while the wrapper records whether the items were already visible when the handler ran.
        auto dropDown = f.form.HDDSpaceG.onDropDown;
        f.form.HDDSpaceG.onDropDown = [&] {
            itemsShownAtDropDown = list->view()->isVisible();
            dropDown();
        };

        QTest::mouseClick(list, Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([list] { return list->view()->isVisible(); }, hangLimitMs));

        // The handler must run before the popup appears, so that the preset is selected by the
        // time the user sees the items.
        QVERIFY(!itemsShownAtDropDown);
        QVERIFY(f.form.VideoRadioB1.checked());
        QVERIFY(f.widget<QRadioButton>("VideoRadioB1")->isChecked());
        QVERIFY(!f.widget<QRadioButton>("VideoRadioB2")->isChecked());
        // The list was opened but no item was picked, so the model's position stays at -1.
        QCOMPARE(f.form.HDDSpaceG.position(), -1);  // opening is not picking
        list->hidePopup();
    }

    void an_arrow_of_UpDown2_steps_DiInput_and_selects_the_custom_size() {
        WindowFixture f;
        f.showPage(f.form.TabSheet1);
        QVERIFY(f.show());
        auto* upDown = qobject_cast<tolvane::view::UpDownWidget*>(f.window->widgetOf("UpDown2"));
        QVERIFY(upDown);

        // Two pixels from the top edge falls on the upper arrow; height - 2 further down falls on
        // the lower one.
        QTest::mouseClick(upDown, Qt::LeftButton, {}, QPoint(upDown->width() / 2, 2));

        // One step up from the starting size gives 660, and the step also selects the custom size
        // in both the model and the widgets.
        QCOMPARE(f.form.DiInput.text(), std::string("660"));
        QCOMPARE(f.widget<QLineEdit>("DiInput")->text(), QStringLiteral("660"));
        QVERIFY(f.form.VideoRadioB2.checked());
        QVERIFY(f.widget<QRadioButton>("VideoRadioB2")->isChecked());
        QVERIFY(!f.widget<QRadioButton>("VideoRadioB1")->isChecked());

        QTest::mouseClick(upDown, Qt::LeftButton, {},
                          QPoint(upDown->width() / 2, upDown->height() - 2));
        // The down arrow takes the size one step back, from 660 to 650.
        QCOMPARE(f.form.DiInput.text(), std::string("650"));
    }

    void holding_an_arrow_repeats_until_it_is_released() {
        WindowFixture f;
        f.showPage(f.form.TabSheet1);
        QVERIFY(f.show());
        auto* upDown = qobject_cast<tolvane::view::UpDownWidget*>(f.window->widgetOf("UpDown1"));
        const QPoint up(upDown->width() / 2, 2);
        // stoi throws on text that is not a number; the steps below keep the edit numeric, so the
        // lambda can read the length as an int.
        auto length = [&f] { return std::stoi(f.form.LeInput.text()); };

        QTest::mousePress(upDown, Qt::LeftButton, {}, up);
        // The length starts at 1 (two Up keys give 3 in the arrow-key test), so the press alone
        // must already have stepped it to 2.
        QCOMPARE(length(), 2);  // the arrow acts when pressed
        // However late a loaded machine delivers the repeats, they come while the arrow is held.
        QVERIFY2(QTest::qWaitFor([&] { return length() > 3; }, hangLimitMs),
                 "holding the arrow did not repeat");
        // Waiting until the length is above 3 means at least two repeats arrived after the first
        // step while the button was still held.
        QVERIFY(upDown->repeating());
        QTest::mouseRelease(upDown, Qt::LeftButton, {}, up);
        // Read right after the release, so any step that comes after it would show up as a
        // difference below.
        const int held = length();

        // Released, the arrow has no step left pending; whatever else is queued runs now.
        QVERIFY(!upDown->repeating());
        // Lets any timer or event still queued run now; an equal length afterwards proves none of
        // them stepped the value.
        QCoreApplication::processEvents();
        QCOMPARE(length(), held);
    }

    void the_arrow_keys_in_an_edit_with_an_up_down_step_it() {
        WindowFixture f;
        f.showPage(f.form.TabSheet1);
        QVERIFY(f.show());
        auto* edit = f.widget<QLineEdit>("LeInput");

        QTest::keyClick(edit, Qt::Key_Up);
        QTest::keyClick(edit, Qt::Key_Up);
        // Starting from 1, two Up keys give 3, the same stepping as the up-down's arrows.
        QCOMPARE(edit->text(), QStringLiteral("3"));
        QTest::keyClick(edit, Qt::Key_Down);
        // Down takes 3 back to 2 in the model as well as in the edit.
        QCOMPARE(f.form.LeInput.text(), std::string("2"));
        QCOMPARE(edit->text(), QStringLiteral("2"));
    }

    void clicks_on_a_radio_button_follow_the_model_not_qt() {
        WindowFixture f;
        f.showPage(f.form.TabSheet1);
        QVERIFY(f.show());
        int clicks = 0;
        // The model's handler is kept and wrapped, so the count measures the clicks the view
        // delivers while the model still handles each one.
        auto onClick = f.form.VideoRadioB2.onClick;
        f.form.VideoRadioB2.onClick = [&] {
            ++clicks;
            onClick();
        };
        auto* custom = f.widget<QRadioButton>("VideoRadioB2");

        QTest::mouseClick(custom, Qt::LeftButton);
        QTest::mouseClick(custom, Qt::LeftButton);  // Qt alone would clear it again

        // The second click lands on a button that is already checked, and the model sends no
        // second click; a count of 1 proves that.
        QCOMPARE(clicks, 1);
        // The button stays checked because the view follows the model's state rather than letting
        // Qt clear it.
        QVERIFY(custom->isChecked());
        QVERIFY(!f.widget<QRadioButton>("VideoRadioB1")->isChecked());
        QVERIFY(f.form.VideoRadioB2.checked());
    }

    void an_arrow_key_on_a_radio_button_clicks_its_partner_and_moves_the_focus() {
        WindowFixture f;
        prepareVideoRate(f.form);
        f.form.LeInput.setText("90");
        f.form.DiInput.setText("700");
        f.showPage(f.form.TabSheet1);
        QVERIFY(f.show());
        int clicks = 0;
        auto onClick = f.form.VideoRadioB2.onClick;
        f.form.VideoRadioB2.onClick = [&] {
            ++clicks;
            onClick();
        };
        auto* preset = f.widget<QRadioButton>("VideoRadioB1");
        auto* custom = f.widget<QRadioButton>("VideoRadioB2");
        const std::string presetOutput = f.form.Output.caption();
        // With the inputs of prepareVideoRate and a 90 minute length, the preset output is 474
        // Kbit/s, the same value the LeInput test reaches.
        QCOMPARE(presetOutput, std::string("474 Kbit/s"));
        preset->setFocus();

        // Right on the preset selects the custom button; the custom size of 700 then gives a
        // different output, 549 Kbit/s.
        QTest::keyClick(preset, Qt::Key_Right);

        QVERIFY(f.form.VideoRadioB2.checked());
        QCOMPARE(clicks, 1);
        QVERIFY(custom->isChecked() && !preset->isChecked());
        QCOMPARE(f.form.Output.caption(), std::string("549 Kbit/s"));
        QCOMPARE(QApplication::focusWidget(), custom);
        // The selected button is now the pair's stop for the Tab key.
        QVERIFY(custom->focusPolicy() & Qt::TabFocus);
        // Only the selected button of the pair keeps TabFocus, so the Tab key stops once on the
        // pair, at its selected button.
        QVERIFY(!(preset->focusPolicy() & Qt::TabFocus));

        // Every arrow goes to the other button of the pair, either way round.
        QTest::keyClick(custom, Qt::Key_Left);
        // Left on custom goes back to the preset, and the output returns to the value recorded
        // before the first arrow.
        QVERIFY(f.form.VideoRadioB1.checked() && preset->isChecked());
        QCOMPARE(f.form.Output.caption(), presetOutput);
        QCOMPARE(QApplication::focusWidget(), preset);
        QTest::keyClick(preset, Qt::Key_Up);
        QCOMPARE(QApplication::focusWidget(), custom);
        QTest::keyClick(custom, Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), preset);
        QVERIFY(f.form.VideoRadioB1.checked());
        // Trace: Right selected custom (click 1), Left selected preset (a click of VideoRadioB1,
        // not counted), Up selected custom (click 2), Down selected preset again; VideoRadioB2 was
        // clicked twice.
        QCOMPARE(clicks, 2);
        QVERIFY(f.errors.empty());
    }

    void actions_of_assistive_technology_are_user_actions() {
        WindowFixture f;
        std::vector<std::string> opened;
        // The opener is replaced by one that only records each address, so no browser or mail
        // program is started and the order of the calls can be compared.
        f.form.setUrlOpener([&opened](const std::string& address) { opened.push_back(address); });
        prepareVideoRate(f.form);
        f.showPage(f.form.TabSheet1);
        QVERIFY(f.show());
        // Each call fetches the accessible interface of a widget by its model control name; the
        // page must be shown first, or the widget does not exist.
        auto face = [&f](const char* name) {
            return QAccessible::queryAccessibleInterface(f.window->widgetOf(name));
        };

        // Text written into an edit is typed; a display keeps the model's text.
        face("LeInput")->setText(QAccessible::Value, QStringLiteral("90"));
        // Text written through accessibility takes the same path as typing and reaches the model
        // at once.
        QCOMPARE(f.form.LeInput.text(), std::string("90"));
        QCOMPARE(f.form.Output.caption(), std::string("474 Kbit/s"));

        face("LeInput")->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
        // The increase action is delivered asynchronously, so QTRY polls until the model shows 91
        // or hangLimitMs runs out.
        QTRY_COMPARE_WITH_TIMEOUT(f.form.LeInput.text(), std::string("91"), hangLimitMs);
        QCOMPARE(f.widget<QLineEdit>("LeInput")->text(), QStringLiteral("91"));

        face("VideoRadioB2")
            ->actionInterface()
            ->doAction(QAccessibleActionInterface::toggleAction());
        QTRY_VERIFY_WITH_TIMEOUT(f.form.VideoRadioB2.checked(), hangLimitMs);
        QVERIFY(f.widget<QRadioButton>("VideoRadioB2")->isChecked());

        f.showPage(f.form.TabSheet5);
        face("CalcOut")->setText(QAccessible::Value, QStringLiteral("12"));
        // CalcOut is a display: text written into it is refused, and both the model and the widget
        // keep "0".
        QCOMPARE(f.form.CalcOut.text(), std::string("0"));
        QCOMPARE(f.widget<QLineEdit>("CalcOut")->text(), QStringLiteral("0"));

        f.showPage(f.form.TabSheet4);
        // Label25 is pressed before Image9, so the mail address comes first in the expected list.
        face("Label25")->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        face("Image9")->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        const std::vector<std::string> expected{
            "mailto:" + std::string(tolvane::content::mailAddress1),
            std::string(tolvane::content::webAddress1)};
        QTRY_COMPARE_WITH_TIMEOUT(opened, expected, hangLimitMs);
        QVERIFY(f.errors.empty());
    }

    // Mirrored with the widgets' signals blocked: a change the program makes never comes back as
    // the user's.
    void the_programs_own_changes_raise_no_widget_signal() {
        // Each change below goes through the model's setters, which mirror the value into the
        // widget while its signals are blocked.
        WindowFixture f;
        f.showPage(f.form.TabSheet1);
        QVERIFY(f.show());
        auto* edit = f.widget<QLineEdit>("LeInput");
        auto* list = f.widget<QComboBox>("SoundBox");
        auto* radio = f.widget<QRadioButton>("VideoRadioB2");
        auto* tabs = f.widget<QTabWidget>("Tabs");
        const QSignalSpy edited(edit, &QLineEdit::textChanged);
        const QSignalSpy listed(list, &QComboBox::currentIndexChanged);
        const QSignalSpy toggled(radio, &QAbstractButton::toggled);
        const QSignalSpy paged(tabs, &QTabWidget::currentChanged);

        f.form.LeInput.setText("90");
        f.form.SoundBox.setPosition(3);
        f.form.VideoRadioB2.select();
        f.form.Tabs.setActivePage(f.form.TabSheet2);

        QCOMPARE(edit->text(), QStringLiteral("90"));
        QCOMPARE(list->currentIndex(), 3);
        QVERIFY(radio->isChecked());
        // TabSheet2 is the second page, at tab index 1.
        QCOMPARE(tabs->currentIndex(), 1);
        QCOMPARE(edited.count(), 0);
        QCOMPARE(listed.count(), 0);
        QCOMPARE(toggled.count(), 0);
        // No spy recorded a signal, so none of the program's changes could have come back to the
        // model as a user action.
        QCOMPARE(paged.count(), 0);
    }

    void a_click_in_DiInput_selects_the_custom_size() {
        WindowFixture f;
        f.showPage(f.form.TabSheet1);
        QVERIFY(f.show());

        // A click into the size edit counts as choosing the custom size, just as the up-down
        // arrows do.
        QTest::mouseClick(f.widget<QLineEdit>("DiInput"), Qt::LeftButton);

        QVERIFY(f.form.VideoRadioB2.checked());
        QVERIFY(f.widget<QRadioButton>("VideoRadioB2")->isChecked());
    }

    void picking_an_aspect_ratio_runs_the_calculation_for_the_click_and_the_change() {
        WindowFixture f;
        f.form.PC16.setText("720");
        // The custom aspect mode is selected first, so that opening the list has a mode change to
        // make back to the preset.
        f.form.AspectRadioB2.select();
        f.showPage(f.form.TabSheet3);
        QVERIFY(f.show());
        int modeClicks = 0, listClicks = 0, listChanges = 0;
        auto modeClick = f.form.AspectRadioB1.onClick;
        auto listClick = f.form.AspectRatioChoice.onClick;
        auto listChange = f.form.AspectRatioChoice.onChange;
        // The comma operator counts the call, then runs the model's handler it wraps.
        f.form.AspectRadioB1.onClick = [&] { ++modeClicks, modeClick(); };
        f.form.AspectRatioChoice.onClick = [&] { ++listClicks, listClick(); };
        f.form.AspectRatioChoice.onChange = [&] { ++listChanges, listChange(); };
        auto* list = f.widget<QComboBox>("AspectRatioChoice");
        auto* height = f.widget<QLabel>("PC9");

        // Index 6 is "2.00 : 1"; pickWithMouse opens the list, which clicks the preset mode once,
        // and then the pick runs the list's click and change.
        QVERIFY(tolvane::testing::pickWithMouse(*list, 6));  // "2.00 : 1"

        // Opening the list returns to the preset mode, then the pick runs click and change.
        QCOMPARE(modeClicks, 1);
        QCOMPARE(listClicks, 1);
        QCOMPARE(listChanges, 1);
        // 720 divided by 2.00 gives 360; this value is shown in red, with 352 shown as the near
        // value.
        QCOMPARE(height->text(), QStringLiteral("360"));
        QCOMPARE(textColour(height), QColor(255, 0, 0));
        QCOMPARE(f.widget<QLabel>("NearValue")->text(), QStringLiteral("352"));

        QVERIFY(tolvane::testing::pickWithMouse(*list, 0));  // "1.25 : 1"
        // 720 divided by 1.25 gives 576, which the model shows in black.
        QCOMPARE(height->text(), QStringLiteral("576"));
        QCOMPARE(textColour(height), QColor(0, 0, 0));
        // The second pick adds one change, bringing the count to 2.
        QCOMPARE(listChanges, 2);
    }

    void labels_show_the_captions_and_colours_the_model_gives_them() {
        WindowFixture f;
        f.showPage(f.form.TabSheet3);
        QVERIFY(f.show());
        auto* height = f.widget<QLabel>("PC9");
        // The window's own WindowText colour is the baseline, so the test does not depend on the
        // platform's default palette.
        const QColor windowText = f.window->palette().color(QPalette::WindowText);
        QCOMPARE(textColour(height), windowText);

        f.form.PC9.setCaption("540");
        f.form.PC9.setColor(tolvane::colors::red);
        QCOMPARE(height->text(), QStringLiteral("540"));
        QCOMPARE(textColour(height), QColor(255, 0, 0));
        // Setting the model's windowText colour must bring the label back to the window's colour,
        // not keep the red.
        f.form.PC9.setColor(tolvane::colors::windowText);
        QCOMPARE(textColour(height), windowText);
        // Its background stays the highlight it was given.
        QVERIFY(height->autoFillBackground());
        // The label fills its background, and its Window role is its Light colour; changing the
        // text colour must leave that untouched.
        QCOMPARE(height->palette().color(QPalette::Window),
                 height->palette().color(QPalette::Light));
    }

    void the_calc_keys_drive_the_pocket_calculator_display() {
        WindowFixture f;
        f.showPage(f.form.TabSheet5);
        QVERIFY(f.show());
        // Each key is pressed with a real mouse click on the button that has the model's name.
        auto press = [&f](const char* key) {
            QTest::mouseClick(f.widget<QPushButton>(key), Qt::LeftButton);
        };
        auto* display = f.widget<QLineEdit>("CalcOut");
        QCOMPARE(display->text(), QStringLiteral("0"));

        for (const char* key : {"Button2", "Summa", "Button3", "Itogo"}) press(key);
        // The first sequence gives 5, which shows 2 + 3 worked out through the key handlers.
        QCOMPARE(display->text(), QStringLiteral("5"));

        for (const char* key : {"Button1", "Button12", "Button3", "Itogo"}) press(key);
        // A new sequence after a result starts a fresh calculation; one third is shown with
        // fifteen digits after the point.
        QCOMPARE(display->text(), QStringLiteral("0.333333333333333"));
        // The cursor at 0 keeps the front of a long number in view, not its end.
        QCOMPARE(display->cursorPosition(), 0);  // shown from its first digit

        for (const char* key : {"Button1", "Button10", "Delen16"}) press(key);
        QCOMPARE(display->text(), QStringLiteral("0.625"));
        // The display widget and the model's text agree on 10/16 = 0.625.
        QCOMPARE(f.form.CalcOut.text(), std::string("0.625"));
    }

    void the_tab_bar_selects_pages_which_are_built_when_first_shown() {
        WindowFixture f;
        QVERIFY(f.show());
        auto* tabs = f.widget<QTabWidget>("Tabs");
        // Index 4 is the Help page that a new window opens on; only that page is built.
        QCOMPARE(tabs->currentIndex(), 4);  // Help!
        QVERIFY(f.window->pageBuilt(4));
        QVERIFY(!f.window->pageBuilt(0));
        // widgetOf returns null for a widget on a page not yet built.
        QVERIFY(!f.window->widgetOf("LeInput"));

        QTabBar* bar = tabs->tabBar();
        // Clicking the tab's centre builds page 1 and makes it the model's active page.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
        QCOMPARE(f.form.Tabs.activeIndex(), 1);
        // The page is built with the model's current value, "1", in its edit.
        QCOMPARE(f.widget<QLineEdit>("LeInput2")->text(), QStringLiteral("1"));
        QVERIFY(f.widget<QLineEdit>("LeInput2")->isVisible());

        // The model selects TabSheet4, and the view follows by showing tab index 5.
        f.form.Tabs.setActivePage(f.form.TabSheet4);
        QCOMPARE(tabs->currentIndex(), 5);
        QVERIFY(f.window->widgetOf("Label26")->isVisible());
    }

    void captions_follow_the_language_on_tabs_labels_and_the_exit_button() {
        WindowFixture f;
        f.showPage(f.form.TabSheet1);
        QVERIFY(f.show());
        auto* tabs = f.widget<QTabWidget>("Tabs");
        QCOMPARE(tabs->tabText(2), QStringLiteral("Prop.Calc."));

        // The language is picked the way a user would, and every caption is expected to follow at
        // once.
        f.pickLanguage(tolvane::lang::Language::Russian);

        QVERIFY(f.errors.empty());
        QCOMPARE(f.widget<QComboBox>("LangBox")->currentText(), QStringLiteral("Русский"));
        QCOMPARE(tabs->tabText(0), QStringLiteral("Битрейт"));
        QCOMPARE(tabs->tabText(5), QStringLiteral("Кто?"));
        QCOMPARE(f.widget<QLabel>("Label1")->text(), QStringLiteral("Введите длину фильма (мин):"));
        QCOMPARE(f.widget<QPushButton>("ExitProg")->text(), QStringLiteral("= Пока! ="));
        // Label19 keeps its English caption after the switch, while the other labels change.
        QCOMPARE(f.widget<QLabel>("Label19")->text(), QStringLiteral("Custom :"));
    }

    void links_and_the_banner_hand_their_addresses_to_the_opener() {
        WindowFixture f;
        std::vector<std::string> opened;
        f.form.setUrlOpener([&opened](const std::string& address) { opened.push_back(address); });
        f.showPage(f.form.TabSheet4);
        QVERIFY(f.show());

        // The click order decides the order of the recorded addresses: web, mail, web.
        for (const char* name : {"Label26", "Label25", "Image9"})
            QTest::mouseClick(f.window->widgetOf(name), Qt::LeftButton);

        const std::vector<std::string> expected{
            std::string(tolvane::content::webAddress1),
            "mailto:" + std::string(tolvane::content::mailAddress1),
            std::string(tolvane::content::webAddress1)};
        QCOMPARE(opened, expected);
        // Link labels show a pointing hand cursor to mark them as clickable.
        QCOMPARE(f.window->widgetOf("Label26")->cursor().shape(), Qt::PointingHandCursor);
        // A click leaves the focus where it was.
        QCOMPARE(f.window->widgetOf("Label26")->focusPolicy(), Qt::TabFocus);
        QCOMPARE(f.window->widgetOf("Image9")->focusPolicy(), Qt::NoFocus);
    }

    void the_help_text_is_read_only_and_scrolls() {
        WindowFixture f;
        QVERIFY(f.show());
        auto* memo = f.widget<QPlainTextEdit>("Memo1");
        QVERIFY(memo->isReadOnly());
        QCOMPARE(memo->toPlainText(), q(tolvane::content::helpText));
        QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        // The memo fills its page exactly, with no border or gap.
        QCOMPARE(memo->geometry(), f.window->widgetOf("TabSheet6")->rect());

        // The arrow keys move a caret, line by line, for a reader to follow and to select with.
        memo->setFocus();
        QTest::keyClick(memo, Qt::Key_Down);
        QTest::keyClick(memo, Qt::Key_Down);
        // Two Down keys from block 0 leave the caret in block 2.
        QCOMPARE(memo->textCursor().blockNumber(), 2);
        // Shift+Down selects from the caret onward, so the selected text must begin with all of
        // block 2; the edit stays read-only through it.
        QTest::keyClick(memo, Qt::Key_Down, Qt::ShiftModifier);
        QVERIFY(memo->textCursor().selectedText().startsWith(
            memo->document()->findBlockByNumber(2).text()));
        QVERIFY(memo->isReadOnly());
    }

    void the_help_page_shows_the_help_text_once_and_every_line_of_it_whole() {
        WindowFixture f;
        QVERIFY(f.show());
        auto* memo = f.widget<QPlainTextEdit>("Memo1");
        QVERIFY(memo->isVisible());

        // The words the user is to read, kept once beside the tests; the file's last newline
        // ends the text's last, empty line. Nothing before, after or twice.
        QFile file(QStringLiteral(TOLVANE_HELP_TEXT));
        // The file's name is shown in the message if it cannot be opened.
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        QString expected = QString::fromUtf8(file.readAll());
        // The file must end with a newline, and only that one newline is removed before comparing.
        QVERIFY(expected.endsWith(u'\n'));
        expected.chop(1);
        QCOMPARE(memo->toPlainText(), expected);

        // Every line is seen whole within the page: one wider than the page goes on in the rows
        // below it, none runs past the edge or needs the text moved sideways, and one that fits
        // keeps to a row of its own.
        QCOMPARE(memo->horizontalScrollBar()->maximum(), 0);
        QTextDocument* document = memo->document();
        // Rows are placed from the document's margin on; the text may take what lies between
        // the margins.
        const qreal margin = document->documentMargin();
        // room is the viewport's width less the document margin on each side.
        const qreal room = memo->viewport()->width() - 2 * margin;
        const QFontMetricsF metrics(document->defaultFont());
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
            // blockBoundingRect forces a layout of the block, so block.layout() has its rows even
            // for lines not yet shown on screen.
            document->documentLayout()->blockBoundingRect(block);  // laid out, if not yet seen
            const QTextLayout* layout = block.layout();
            const QString where =
                QStringLiteral("line %1: \"%2\"").arg(block.blockNumber() + 1).arg(block.text());
            QVERIFY2(layout->lineCount() >= 1, qPrintable(where));
            for (int i = 0; i < layout->lineCount(); ++i) {
                const QTextLine row = layout->lineAt(i);
                // Each row must begin at or after the left margin and end within margin + room.
                QVERIFY2(row.x() >= margin && row.x() + row.naturalTextWidth() <= margin + room,
                         qPrintable(where + QStringLiteral(", row %1 of %2 from %3 to %4 of %5")
                                                .arg(i + 1)
                                                .arg(layout->lineCount())
                                                .arg(row.x())
                                                .arg(row.x() + row.naturalTextWidth())
                                                .arg(margin + room)));
            }
            // A blank at the end of a line takes no room.
            QString shown = block.text();
            while (shown.endsWith(u' ')) shown.chop(1);
            // A line that fits after its trailing blanks are removed must take exactly one row, so
            // fitting lines are never broken up.
            if (metrics.horizontalAdvance(shown) <= room)
                QVERIFY2(layout->lineCount() == 1, qPrintable(where));
        }
    }

    void a_destroyed_window_leaves_the_model_as_it_was_and_unhooked() {
        WindowFixture f;
        f.showPage(f.form.TabSheet1);
        QVERIFY(f.show());
        // Destroying the window leaves the model in the fixture alive.
        f.window.reset();

        // The active page is still TabSheet1, index 0; tearing down the view changes nothing in
        // the model.
        QCOMPARE(f.form.Tabs.activeIndex(), 0);
        QVERIFY(!f.form.closeRequested());
        for (tolvane::Control* control : f.form.controls())
            QVERIFY2(!control->onViewUpdate, std::string(control->name()).c_str());
        // Changing the model after the window is gone must reach no widget.
        f.form.LeInput.setText("5");  // nothing left to reach a widget
    }

    void the_exit_button_closes_the_window_through_the_form() {
        WindowFixture f;
        QVERIFY(f.show());

        QTest::mouseClick(f.widget<QPushButton>("ExitProg"), Qt::LeftButton);

        // The button asks the model to close, and the model closes the window.
        QVERIFY(f.form.closeRequested());
        QVERIFY(!f.window->isVisible());
        // Closing the window does not destroy the form.
        QVERIFY(!f.form.destroyed());  // the settings are saved by whoever ends the program
    }
};

// QTEST_MAIN creates the application and runs the private slots in the order they are declared;
// the moc include is needed because Q_OBJECT appears in a .cpp file.
QTEST_MAIN(WiringTest)
#include "wiring_test.moc"
