#pragma once

// The window over the form model. It builds its widgets from the layout tables, turns each user
// action into the matching user verb of the model, and mirrors back what the model tells it
// changed. It keeps no value of its own and computes nothing.
//
// A tab page's widgets are built when the page is first about to be seen: when it is selected
// while the window is on screen, or when the window first comes on screen. Pages the start-up
// restore passes through on its way to VideoRate are never built unless the user opens them;
// until then only the model holds their controls. With a screen reader present, every page is
// built before the window comes on screen.
//
// The start-up timer's first tick (the restore) runs at one point of the start, whatever the
// machine's speed: as the window is first asked to come on screen, before it does, so that it
// comes on screen once, in the state the tick leaves (or behind the tick's error box, as the tick
// had left it then). Later ticks, were the model to start its timer again, come from the event
// loop.

#include <QAccessible>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/form.h"
#include "app/view/font_book.h"
#include "app/view/layout.h"
#include "lang/captions.h"

class QTabWidget;

namespace tolvane::view {

class SpokenNotice;
class ModelComboBox;

class MainWindow : public QWidget, private QAccessible::ActivationObserver {
    Q_OBJECT
public:
    explicit MainWindow(TForm1& form, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Builds a page's widgets now instead of when it is first shown.
    void ensurePage(int index);
    bool pageBuilt(int index) const { return pages_.at(index).built; }

    // The widget of a control, nullptr while its page is not built.
    QWidget* widgetOf(const Control& control) const;
    // The same by the control's name, for tests and tools that name the controls.
    QWidget* widgetOf(std::string_view name) const;

    // The width a label's or button's caption may take.
    static int captionRoom(const ControlLayout& row);

    void setVisible(bool visible) override;

    // The widget an error box opens over: the window. A box that the start-up tick raises while
    // the window is about to come on screen first brings the window up, as the tick has left it.
    QWidget* errorBoxParent();

    // What a screen reader is told of the page on screen: its results, described, in the
    // interface language; empty on a page without results.
    QString resultsToSay() const;
    // The results of the page on screen changed, and will be said once the user pauses.
    bool resultsWaitingToBeSaid() const { return spokenResultsTimer_.isActive(); }

protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    struct Page {
        QWidget* widget = nullptr;
        TabSheet* sheet = nullptr;
        bool built = false;
    };

    // Builds the widgets of a page's rows, or of the window's own when page is null.
    void buildRows(const TabSheet* page);
    QWidget* build(const ControlLayout& row, QWidget* parent);
    template <class W>
    W* placed(const ControlLayout& row, W* widget);
    QWidget* buildPageControl(const ControlLayout& row, PageControl& control);
    QWidget* buildLabel(const ControlLayout& row, Label& label, QWidget* parent);
    QWidget* buildPicture(const ControlLayout& row, Image& image, QWidget* parent);
    QWidget* buildEdit(const ControlLayout& row, Edit& edit, QWidget* parent);
    QWidget* buildUpDown(const ControlLayout& row, UpDown& upDown, QWidget* parent);
    QWidget* buildComboBox(const ControlLayout& row, ComboBox& list, QWidget* parent);
    QWidget* buildRadioButton(const ControlLayout& row, RadioButton& radio, QWidget* parent);
    QWidget* buildButton(const ControlLayout& row, Button& button, QWidget* parent);
    QWidget* buildMemo(const ControlLayout& row, const Memo& memo, QWidget* parent);
    // The form's page of a table's page; null for the window.
    const TabSheet* sheetOf(TabSheet TForm1::* page) const;
    void wireTimer();
    void tick();
    // The widgets the Tab key visits now, in order.
    std::vector<QWidget*> keyboardStops() const;
    // A screen reader follows the focus through the events that widgets send, and a page built
    // as it turns floods it with them just when it must say where the focus went. While a
    // reader is present every page is built before the window comes on screen, or as soon as a
    // reader appears.
    void accessibilityActiveChanged(bool active) override;
    void buildPagesForReader();
    // The spoken names that the label's caption gives.
    void refreshSpokenNames(const Label& label);
    void refreshSpokenTexts();
    void refreshSpokenPageNames();
    lang::Language spokenLanguage() const;
    QString spoken(const SpokenWords& words, const QString& drawnEnglish = {}) const;
    QString spokenCaption(const Label& label) const;
    QString spokenPageName(const TabSheet& page) const;
    // A result of the page on screen changed, or a key of the page was pressed: the results are
    // said once the user pauses.
    void resultsTouched(TabSheet TForm1::* page);
    void sayResults();
    // The result key: the results of the page on screen, at once, or that it has none.
    void sayResultsAgain();
    // An item picked in a list: what a reader is told of it beyond what it hears by itself.
    void sayPicked(const ComboBox& list, const ModelComboBox& widget, bool stepped,
                   std::int32_t before);
    // An input of the page on screen changed while a language was picked.
    void inputTouched(QWidget& widget);
    // The user changed the page: the focus, when it was on the page, goes to the new page's
    // first control.
    void landOnPage();
    void showPage(int index);
    // Builds the selected page, unless the window has not yet been shown or a timer tick is still
    // changing pages.
    void buildShownPage();

    // Sets the control's view hook, which the model calls after each visible change, and runs it
    // once to bring the widget in line.
    void hook(Control& control, std::function<void()> update);

    TForm1& form_;
    FontBook fonts_;
    QTabWidget* tabs_ = nullptr;
    std::vector<Page> pages_;
    std::unordered_map<const Control*, QWidget*> widgets_;
    std::vector<Control*> hooked_;
    QTimer timer1_;
    SpokenNotice* notice_ = nullptr;
    QTimer spokenResultsTimer_;
    // While a language is picked: what changed on the page on screen, to be said after the
    // language in one message. The switch renames nearly everything at once, and a reader busy
    // with that burst may drop or garble messages that come one by one.
    struct LanguageSwitch {
        std::vector<QWidget*> inputs;
        bool results;
    };
    std::optional<LanguageSwitch> switching_;
    bool shown_ = false;
    // Between being asked to come on screen and being shown: an overdue tick runs then.
    bool comingOnScreen_ = false;
    bool closedComingOnScreen_ = false;
    bool ticking_ = false;
    bool hooking_ = false;
};

}  // namespace tolvane::view
