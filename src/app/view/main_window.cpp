#include "app/view/main_window.h"

#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QGroupBox>
#include <QPixmapCache>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <variant>

#include "app/view/desktop.h"
#include "app/view/font_book.h"
#include "app/view/spoken/accessible.h"
#include "app/view/widgets.h"
#include "calc/tables.h"
#include "lang/captions.h"

namespace tolvane::view {
namespace {

constexpr Qt::WindowFlags titleBarButtons =
    Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
    Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;

QString qstring(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Buttons and tabs would turn an ampersand into a shortcut mark.
QString literalCaption(std::string_view text) {
    return qstring(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

template <class... Fs>
struct Overloaded : Fs... {
    using Fs::operator()...;
};
template <class... Fs>
Overloaded(Fs...) -> Overloaded<Fs...>;

// The tab page each row's widget shows on (null for the window's own), worked out by the compiler.
constexpr auto rowPages = [] {
    std::array<TabSheet TForm1::*, controlLayouts.size()> pages{};
    for (std::size_t row = 0; row < controlLayouts.size(); ++row)
        pages[row] = pageOf(controlLayouts[row]);
    return pages;
}();

bool inKeyboardOrder(const ControlMember& control) {
    return std::ranges::find(pageKeyboardOrder, control, &KeyboardStop::control) !=
           pageKeyboardOrder.end();
}

Qt::Alignment alignmentOf(Align align) {
    switch (align) {
        case Align::Center:
            return Qt::AlignHCenter | Qt::AlignTop;
        case Align::Right:
            return Qt::AlignRight | Qt::AlignTop;
        case Align::Left:
            break;
    }
    return Qt::AlignLeft | Qt::AlignTop;
}

QColor colorOf(Color color, const QWidget& widget) {
    if (color.windowText) {
        const QWidget* parent = widget.parentWidget();
        return (parent ? parent->palette() : QApplication::palette()).color(QPalette::WindowText);
    }
    return QColor(color.red, color.green, color.blue);
}

void setColor(QWidget& widget, QPalette::ColorRole role, const QColor& color) {
    QPalette palette = widget.palette();
    if (palette.color(role) == color) return;
    palette.setColor(role, color);
    widget.setPalette(palette);
}

QColor fillColor(Fill fill, const QWidget& widget) {
    const QPalette& palette = widget.palette();
    switch (fill) {
        case Fill::ButtonHighlight:
            return palette.color(QPalette::Light);
        case Fill::Lime:
            return QColor(0, 255, 0);
        case Fill::ButtonFace:
        case Fill::ScrollBar:
            return palette.color(QPalette::Button);
        case Fill::ParentColor:
            // Whatever the parent draws shows through.
            return QColor(Qt::transparent);
        case Fill::None:
            break;
    }
    return palette.color(QPalette::Base);
}

// Draws a text that does not fit its fixed width slightly condensed instead of cutting it off. A
// result is measured whenever it changes; the fixed captions are known beforehand.
void fitWidth(FontBook& fonts, QWidget& widget, const QString& text, const ControlLayout& row) {
    const int room = MainWindow::captionRoom(row);
    const QFont font = row.computed ? fonts.fitting(text, room, row.text, narrowestStretch)
                                    : fonts.fittingCaption(text, room, row.text, narrowestStretch);
    if (widget.font() != font) widget.setFont(font);
}

void syncLabel(FontBook& fonts, const Label& model, QLabel& widget, const ControlLayout& row) {
    const QString text = qstring(model.caption());
    if (widget.text() != text) widget.setText(text);
    setColor(widget, QPalette::WindowText, colorOf(model.color(), widget));
    if (row.autoSize)
        widget.adjustSize();
    else
        fitWidth(fonts, widget, text, row);
}

// True when the widget had to change.
bool syncEdit(const Edit& model, QLineEdit& widget) {
    const QString text = qstring(model.text());
    if (widget.text() == text) return false;
    const QSignalBlocker blocker(widget);
    widget.setText(text);
    // A display shows its text from the start, as a text written by the program should.
    if (widget.isReadOnly()) widget.setCursorPosition(0);
    return true;
}

void syncComboBox(const ComboBox& model, QComboBox& widget) {
    if (widget.currentIndex() == model.position()) return;
    const QSignalBlocker blocker(widget);
    widget.setCurrentIndex(model.position());
}

void syncRadioButton(const RadioButton& model, QAbstractButton& widget) {
    const QSignalBlocker blocker(widget);
    widget.setChecked(model.checked());
    // Of a pair only the selected button is reached with the Tab key; a click still focuses
    // the other.
    widget.setFocusPolicy(model.checked() ? Qt::StrongFocus : Qt::ClickFocus);
}

QPixmap pixmapOf(Picture picture, qreal devicePixelRatio) {
    const auto file =
        std::find_if(pictureFiles.begin(), pictureFiles.end(),
                     [picture](const PictureFile& f) { return f.picture == picture; });
    if (file == pictureFiles.end()) return {};
    // Each picture is read once, then shared by every label that shows it.
    const QString key = qstring(file->resource) + QString::number(devicePixelRatio);
    QPixmap pixmap;
    if (!QPixmapCache::find(key, &pixmap)) {
        pixmap = readPicture(file->resource, devicePixelRatio);
        QPixmapCache::insert(key, pixmap);
    }
    return pixmap;
}

// Only a real change is told: Qt tells assistive technology of every setting, and a page built
// at once would otherwise flood a screen reader with names it already has.
void setSpoken(QWidget& widget, Naming naming, const QString& text) {
    if (naming == Naming::Name) {
        if (widget.accessibleName() != text) widget.setAccessibleName(text);
    } else if (widget.accessibleDescription() != text) {
        widget.setAccessibleDescription(text);
    }
}

QString captionWithoutColon(std::string_view caption) {
    QString text = qstring(caption).trimmed();
    while (text.endsWith(QLatin1Char(':'))) text = text.chopped(1).trimmed();
    return text;
}

// A caption framed in equals signs ("= See You! =") is spoken without them, which a reader would
// otherwise read out as words; a caption that is nothing but the sign (the "=" key) keeps it.
QString spokenButtonCaption(std::string_view caption) {
    const QString text = qstring(caption);
    qsizetype first = 0, last = text.size();
    auto framing = [](QChar c) { return c == QLatin1Char('=') || c.isSpace(); };
    while (first < last && framing(text[first])) ++first;
    while (last > first && framing(text[last - 1])) --last;
    return first == last ? text : text.mid(first, last - first);
}

const SpokenResult* spokenResultOf(const ControlMember& control) {
    const auto found = std::ranges::find(spokenResults, control, &SpokenResult::control);
    return found == spokenResults.end() ? nullptr : &*found;
}

bool pageHasResults(TabSheet TForm1::* page) {
    return std::ranges::find(spokenResults, page, &SpokenResult::page) != spokenResults.end();
}

}  // namespace

MainWindow::MainWindow(TForm1& form, QWidget* parent)
    : QWidget(parent, titleBarButtons), form_(form) {
    // Before anything Qt tells a reader, which makes the window's reading there and then.
    installAccessibleInterfaces();
    wireTimer();

    setObjectName(qstring(formName));
    setWindowTitle(qstring(TForm1::Caption));
    setFixedSize(clientWidth, clientHeight);
    setFont(fonts_.font(windowFont));

    form_.setDecimalSeparator(systemDecimalSeparator());
    form_.setCloseRequest([this] { close(); });

    notice_ = new SpokenNotice(this);
    spokenResultsTimer_.setSingleShot(true);
    spokenResultsTimer_.setInterval(spokenResultsDelayMs);
    connect(&spokenResultsTimer_, &QTimer::timeout, this, &MainWindow::sayResults);
    // The result key, on every page and from every control: no list, edit or reader takes it.
    connect(new QShortcut(QKeySequence(Qt::Key_F2), this), &QShortcut::activated, this,
            &MainWindow::sayResultsAgain);
    buildRows(nullptr);
    for (const SpokenLabel& spoken : spokenLabels) refreshSpokenNames(form_.*spoken.label);
    refreshSpokenTexts();
    widgetOf(windowKeyboardOrder[0].of(form_))->setFocus();

    QAccessible::installActivationObserver(this);

    // A new place at every start: the middle of the screen.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

MainWindow::~MainWindow() {
    QAccessible::removeActivationObserver(this);
    timer1_.stop();
    for (Control* control : hooked_) control->onViewUpdate = nullptr;
    form_.setCloseRequest({});
    // Tearing the widgets down must not reach the model as user actions.
    for (QObject* child : findChildren<QObject*>()) child->blockSignals(true);
}

int MainWindow::captionRoom(const ControlLayout& row) {
    // A push button's frame and margins take three pixels on either side.
    return row.kind == Kind::Button ? row.box.width - 6 : row.box.width;
}

QWidget* MainWindow::widgetOf(const Control& control) const {
    const auto found = widgets_.find(&control);
    return found == widgets_.end() ? nullptr : found->second;
}

QWidget* MainWindow::widgetOf(std::string_view name) const {
    const Control* control = form_.find(name);
    return control ? widgetOf(*control) : nullptr;
}

void MainWindow::hook(Control& control, std::function<void()> update) {
    control.onViewUpdate = std::move(update);
    hooked_.push_back(&control);
    // Bringing a new widget in line changes nothing the user sees change.
    const bool wasHooking = hooking_;
    hooking_ = true;
    control.onViewUpdate();
    hooking_ = wasHooking;
}

// The model's timer runs from the window's creation, and its first tick is the start-up restore.
// It runs here, as the window is first asked to come on screen: whether building the window took
// longer than the timer's interval or not, the restore runs at this one point, with the window
// hidden while it changes captions and pages, and the window comes on screen once, with the page
// the tick selected built before the first paint. From the event loop, the tick would race the
// window's first paint, and its boxes would open inside the application's loop or before it by
// how fast the machine built the window.
void MainWindow::setVisible(bool visible) {
    if (!visible && comingOnScreen_) closedComingOnScreen_ = true;
    if (visible && !shown_) {
        shown_ = true;
        comingOnScreen_ = true;
        if (form_.Timer1.enabled()) tick();
        comingOnScreen_ = false;
        // Closed while a box of the tick was shown (by a window manager, a signal): the window
        // stays closed.
        if (closedComingOnScreen_) return;
        ensurePage(tabs_->currentIndex());
        // Before the window comes on screen: a reader takes a fresh look at a window that
        // becomes active, and forgets what it was told of widgets hidden while they were built.
        if (QAccessible::isActive()) buildPagesForReader();
    }
    QWidget::setVisible(visible);
}

void MainWindow::accessibilityActiveChanged(bool active) {
    if (active && shown_) buildPagesForReader();
}

void MainWindow::buildPagesForReader() {
    for (int index = 0; index < static_cast<int>(pages_.size()); ++index) ensurePage(index);
}

QWidget* MainWindow::errorBoxParent() {
    if (comingOnScreen_ && !isVisible()) {
        ensurePage(tabs_->currentIndex());
        QWidget::setVisible(true);
    }
    return this;
}

bool MainWindow::event(QEvent* event) {
    // An error box opened inside a tick shows the window behind it as the tick has left it.
    if (event->type() == QEvent::WindowBlocked && shown_) ensurePage(tabs_->currentIndex());
    return QWidget::event(event);
}

void MainWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LocaleChange) form_.setDecimalSeparator(systemDecimalSeparator());
    QWidget::changeEvent(event);
}

const TabSheet* MainWindow::sheetOf(TabSheet TForm1::* page) const {
    return page ? &(form_.*page) : nullptr;
}

// Every parent's widget exists by now: the window, a page (made with the page control, the
// window's first row) or a group box, which the compiler has checked comes before its children.
void MainWindow::buildRows(const TabSheet* page) {
    for (std::size_t index = 0; index < controlLayouts.size(); ++index) {
        if (sheetOf(rowPages[index]) != page) continue;
        const ControlLayout& row = controlLayouts[index];
        QWidget* parent = std::visit(
            Overloaded{[this](WindowArea) -> QWidget* { return this; },
                       [this](auto member) -> QWidget* { return widgetOf(form_.*member); }},
            row.parent);
        QWidget* widget = build(row, parent);
        widgets_[&row.control.of(form_)] = widget;
        if (parent->isVisible()) widget->show();
    }
}

// The control's class decides the widget, and the row's kind its variety; the rows are checked
// to agree when compiling.
QWidget* MainWindow::build(const ControlLayout& row, QWidget* parent) {
    return row.control.visit(
        form_, Overloaded{
                   [&](PageControl& pages) { return buildPageControl(row, pages); },
                   [&](Label& label) { return buildLabel(row, label, parent); },
                   [&](Image& image) { return buildPicture(row, image, parent); },
                   [&](Edit& edit) { return buildEdit(row, edit, parent); },
                   [&](UpDown& upDown) { return buildUpDown(row, upDown, parent); },
                   [&](ComboBox& list) { return buildComboBox(row, list, parent); },
                   [&](RadioButton& radio) { return buildRadioButton(row, radio, parent); },
                   [&](Button& button) { return buildButton(row, button, parent); },
                   [&](Decoration&) -> QWidget* {
                       if (row.kind == Kind::GroupBox) return placed(row, new QGroupBox(parent));
                       return placed(row, new BevelWidget(row.bevel, parent));
                   },
                   [&](Memo& memo) { return buildMemo(row, memo, parent); },
               });
}

// Name, place, font and pointer from the layout; done before the widget is first synced, so
// that fitting a text measures the real box.
template <class W>
W* MainWindow::placed(const ControlLayout& row, W* widget) {
    widget->setObjectName(qstring(row.name));
    if (row.fillsPage) {
        auto* layout = new QVBoxLayout(widget->parentWidget());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(widget);
        // In place now: a page built as the window comes on screen is painted right away.
        layout->activate();
    } else {
        widget->setGeometry(row.box.left, row.box.top, row.box.width, row.box.height);
    }
    if (row.text != windowFont) widget->setFont(fonts_.font(row.text));
    if (row.link) widget->setCursor(Qt::PointingHandCursor);
    return widget;
}

QWidget* MainWindow::buildPageControl(const ControlLayout& row, PageControl& control) {
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(qstring(row.name));
    tabs_->setGeometry(row.box.left, row.box.top, row.box.width, row.box.height);
    tabs_->tabBar()->setExpanding(false);
    tabs_->setElideMode(Qt::ElideNone);

    for (TabSheet* sheet : control.pages()) {
        auto* page = new TabPage;
        page->setObjectName(qstring(sheet->name()));
        // Each caption change lays the tab bar out again; the first caption comes with the tab.
        const int index = tabs_->addTab(page, literalCaption(sheet->caption()));
        pages_.push_back({page, sheet, false});
        widgets_[sheet] = page;
        hook(*sheet, [this, sheet, index] {
            const QString caption = literalCaption(sheet->caption());
            if (tabs_->tabText(index) != caption) tabs_->setTabText(index, caption);
            refreshSpokenPageNames();
        });
    }
    hook(control, [this, &control] { showPage(control.activeIndex()); });
    connect(tabs_, &QTabWidget::currentChanged, this, [this, &control](int index) {
        ensurePage(index);
        tellPageTurned(*tabs_);
        control.selectIndex(index);
        landOnPage();
    });
    // Ctrl+Tab and Ctrl+Shift+Tab turn the pages from wherever the focus is; Qt's page control
    // does it only for the keys that the focused control passes on, and a list keeps them.
    for (const bool forward : {true, false}) {
        const QKeySequence keys(forward ? Qt::CTRL | Qt::Key_Tab : Qt::CTRL | Qt::Key_Backtab);
        connect(new QShortcut(keys, this), &QShortcut::activated, this, [this, forward] {
            const FocusHold hold;
            const int count = tabs_->count();
            tabs_->setCurrentIndex((tabs_->currentIndex() + (forward ? 1 : count - 1)) % count);
        });
    }
    return tabs_;
}

void MainWindow::showPage(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= pages_.size()) return;
    {
        const QSignalBlocker blocker(tabs_);
        tabs_->setCurrentIndex(index);
    }
    tellPageTurned(*tabs_);
    buildShownPage();
}

void MainWindow::buildShownPage() {
    if (shown_ && !ticking_) ensurePage(tabs_->currentIndex());
}

void MainWindow::ensurePage(int index) {
    Page& page = pages_.at(static_cast<std::size_t>(index));
    if (page.built) return;
    page.built = true;
    buildRows(page.sheet);
    for (const SpokenLabel& spoken : spokenLabels) {
        if (widgetOf(spoken.control.of(form_))) refreshSpokenNames(form_.*spoken.label);
    }
    refreshSpokenTexts();
}

std::vector<QWidget*> MainWindow::keyboardStops() const {
    std::vector<QWidget*> stops;
    auto add = [&stops, this](QWidget* widget) {
        if (widget && widget->isVisibleTo(this) && widget->isEnabled() &&
            (widget->focusPolicy() & Qt::TabFocus))
            stops.push_back(widget);
    };
    for (const ControlMember& stop : windowKeyboardOrder) add(widgetOf(stop.of(form_)));
    add(tabs_->tabBar());
    const TabSheet* page = &form_.Tabs.activePage();
    for (const KeyboardStop& stop : pageKeyboardOrder) {
        if (sheetOf(stop.page) == page) add(widgetOf(stop.control.of(form_)));
    }
    return stops;
}

// The Tab key walks the window's order, then the tab bar, then the selected page's order, and
// wraps; widgets outside it (an unselected radio button that was clicked) fall back to Qt's chain.
bool MainWindow::focusNextPrevChild(bool next) {
    const std::vector<QWidget*> stops = keyboardStops();
    const auto current = std::find(stops.begin(), stops.end(), QApplication::focusWidget());
    if (stops.empty() || current == stops.end()) return QWidget::focusNextPrevChild(next);
    const auto count = static_cast<std::ptrdiff_t>(stops.size());
    const std::ptrdiff_t index = current - stops.begin();
    const std::ptrdiff_t target = (index + (next ? 1 : count - 1)) % count;
    stops[static_cast<std::size_t>(target)]->setFocus(next ? Qt::TabFocusReason
                                                           : Qt::BacktabFocusReason);
    return true;
}

void MainWindow::refreshSpokenNames(const Label& label) {
    const QString text = spokenCaption(label);
    const bool names = std::ranges::any_of(
        spokenLabels, [this, &label](const SpokenLabel& s) { return &(form_.*s.label) == &label; });
    const bool spelt = std::ranges::any_of(spokenCaptions, [this, &label](const SpokenCaption& s) {
        return &(form_.*s.label) == &label;
    });
    // A label that names a control reads as it names it, in a review and as the name of a list:
    // in full words, without the colon.
    if (names || spelt) {
        if (QWidget* widget = widgetOf(label)) setSpoken(*widget, Naming::Name, text);
    }
    for (const SpokenLabel& spoken : spokenLabels) {
        const Label& named = form_.*spoken.label;
        if (&named != &label) continue;
        QWidget* widget = widgetOf(spoken.control.of(form_));
        if (!widget) continue;
        setSpoken(*widget, spoken.naming, text);
        // A list is read by Qt as its current item; the link from its label is what a reader
        // announces it by.
        if (auto* list = qobject_cast<QComboBox*>(widget)) {
            if (auto* caption = qobject_cast<QLabel*>(widgetOf(named))) caption->setBuddy(list);
        }
    }
}

QString MainWindow::spoken(const SpokenWords& words, const QString& drawnEnglish) const {
    if (spokenLanguage() == lang::Language::Russian) return qstring(words.russian);
    return words.english.empty() ? drawnEnglish : qstring(words.english);
}

QString MainWindow::spokenCaption(const Label& label) const {
    const QString drawn = captionWithoutColon(label.caption());
    const auto found = std::ranges::find_if(spokenCaptions, [this, &label](const SpokenCaption& c) {
        return &(form_.*c.label) == &label;
    });
    if (found == spokenCaptions.end()) return drawn;
    const QString said = spoken(found->words, drawn);
    return said.isEmpty() ? drawn : said;
}

QString MainWindow::spokenPageName(const TabSheet& page) const {
    const QString drawn = qstring(page.caption());
    const auto found = std::ranges::find_if(
        spokenPageNames,
        [this, &page](const SpokenPageName& n) { return &(form_.*n.page) == &page; });
    if (found == spokenPageNames.end()) return drawn;
    const QString said = spoken(found->words, drawn);
    return said.isEmpty() ? drawn : said;
}

void MainWindow::refreshSpokenPageNames() {
    if (!tabs_) return;
    for (std::size_t index = 0; index < pages_.size(); ++index) {
        const QString name = spokenPageName(*pages_[index].sheet);
        // A reader that enters the page, or comes to its tab, says which page it is.
        setSpoken(*pages_[index].widget, Naming::Name, name);
        const int tab = static_cast<int>(index);
        if (tabs_->tabBar()->accessibleTabName(tab) != name)
            tabs_->tabBar()->setAccessibleTabName(tab, name);
    }
}

lang::Language MainWindow::spokenLanguage() const {
    // Until a language is applied the window shows its creation texts, which are English.
    return lang::languageAt(form_.LangBox.position()).value_or(lang::Language::English);
}

void MainWindow::refreshSpokenTexts() {
    const lang::Language language = spokenLanguage();
    for (const SpokenText& spoken : spokenTexts) {
        if (QWidget* widget = widgetOf(spoken.control.of(form_)))
            setSpoken(
                *widget, spoken.naming,
                qstring(language == lang::Language::Russian ? spoken.russian : spoken.english));
    }
}

void MainWindow::resultsTouched(TabSheet TForm1::* page) {
    // The start-up restore fills every page before the user sees any; a page not on screen
    // shows nothing that could be said.
    if (!shown_ || ticking_ || hooking_ || sheetOf(page) != &form_.Tabs.activePage()) return;
    if (switching_)
        switching_->results = true;
    else
        spokenResultsTimer_.start();
}

void MainWindow::inputTouched(QWidget& widget) {
    if (!switching_ || !shown_ || hooking_ || !widget.isVisible()) return;
    if (std::ranges::find(switching_->inputs, &widget) == switching_->inputs.end())
        switching_->inputs.push_back(&widget);
}

QString MainWindow::resultsToSay() const {
    const TabSheet* page = &form_.Tabs.activePage();
    const bool russian = spokenLanguage() == lang::Language::Russian;
    QStringList parts;
    for (const SpokenResult& result : spokenResults) {
        if (sheetOf(result.page) != page) continue;
        const QWidget* widget = widgetOf(result.control.of(form_));
        if (!widget) continue;
        QString value;
        if (const auto* label = qobject_cast<const QLabel*>(widget))
            value = label->text();
        else if (const auto* edit = qobject_cast<const QLineEdit*>(widget))
            value = edit->text();
        if (value.isEmpty()) continue;
        // A result is described by the label linked to it, a display by its spoken name.
        QString described = widget->accessibleDescription();
        if (described.isEmpty()) described = widget->accessibleName();
        QString part = described.isEmpty() ? value : described + QLatin1Char(' ') + value;
        const Label* label = result.control.as<Label>(form_);
        if (label && label->color() == colors::red && !result.redEnglish.empty())
            part += QStringLiteral(", ") + qstring(russian ? result.redRussian : result.redEnglish);
        parts << part;
    }
    return parts.join(QStringLiteral(", "));
}

void MainWindow::sayResults() {
    const QString message = resultsToSay();
    if (!message.isEmpty()) notice_->say(message);
}

void MainWindow::sayResultsAgain() {
    spokenResultsTimer_.stop();
    QString message = resultsToSay();
    if (message.isEmpty())
        message =
            spokenPageName(form_.Tabs.activePage()) + QStringLiteral(", ") + spoken(noResultOnPage);
    notice_->say(message);
}

void MainWindow::sayPicked(const ComboBox& list, const ModelComboBox& widget, bool stepped,
                           std::int32_t before) {
    QStringList parts;
    // An open list says its items as they are reached; a closed one stepped with the keys is
    // said here, at once, where a reader does not hear it by itself.
    if (stepped && !readerHearsListItems) parts << widget.currentText();
    // A second or third stream just chosen: how to add it to the film.
    auto silent = [](std::int32_t position) { return calc::audioRate(position).value_or(0) == 0; };
    if (!list.hint().empty() && silent(before) && !silent(list.position()))
        parts << spoken(addedStreamHint, QString::fromStdString(list.hint()));
    if (switching_) {
        // The language picked, then what it changed on the page on screen, in that language.
        for (QWidget* input : switching_->inputs) {
            QString value;
            if (auto* edit = qobject_cast<QLineEdit*>(input))
                value = edit->text();
            else if (auto* other = qobject_cast<QComboBox*>(input))
                value = other->currentText();
            parts << (value.isEmpty() ? input->accessibleName()
                                      : input->accessibleName() + QLatin1Char(' ') + value);
        }
        if (switching_->results) {
            spokenResultsTimer_.stop();
            const QString results = resultsToSay();
            if (!results.isEmpty()) parts << results;
        }
        switching_.reset();
    }
    if (!parts.isEmpty()) notice_->say(parts.join(QStringLiteral(". ")));
}

void MainWindow::landOnPage() {
    QWidget* focus = QApplication::focusWidget();
    // On the tab bar the arrows change pages and the focus stays there; on the window's own
    // controls it stays as well.
    if (!focus || focus == tabs_->tabBar() || !tabs_->isAncestorOf(focus)) return;
    for (QWidget* stop : keyboardStops()) {
        if (!tabs_->currentWidget()->isAncestorOf(stop)) continue;
        if (stop == focus) return;
        // Its number selected, as the Tab key leaves it, to be typed over.
        stop->setFocus(Qt::OtherFocusReason);
        if (auto* edit = qobject_cast<ModelLineEdit*>(stop)) edit->selectToTypeOver();
        return;
    }
}

QWidget* MainWindow::buildLabel(const ControlLayout& row, Label& label, QWidget* parent) {
    auto* widget = placed(row, new ClickLabel(parent));
    widget->link = row.link;
    // A link in the keyboard order is reached with the Tab key; a click still leaves the focus
    // where it was.
    if (row.link && inKeyboardOrder(row.control)) widget->setFocusPolicy(Qt::TabFocus);
    widget->setTextFormat(Qt::PlainText);
    widget->setAlignment(alignmentOf(row.align));
    if (row.fill != Fill::None) {
        widget->setAutoFillBackground(true);
        setColor(*widget, QPalette::Window, fillColor(row.fill, *widget));
    }
    widget->onClick = [&label] { label.click(); };
    const SpokenResult* result = spokenResultOf(row.control);
    hook(label, [this, &label, widget, &row, result] {
        syncLabel(fonts_, label, *widget, row);
        refreshSpokenNames(label);
        if (result) resultsTouched(result->page);
    });
    return widget;
}

QWidget* MainWindow::buildPicture(const ControlLayout& row, Image& image, QWidget* parent) {
    auto* widget = placed(row, new ClickLabel(parent));
    widget->link = row.link;
    widget->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    widget->setPixmap(pixmapOf(row.picture, qApp->devicePixelRatio()));
    widget->onClick = [&image] { image.click(); };
    return widget;
}

QWidget* MainWindow::buildEdit(const ControlLayout& row, Edit& edit, QWidget* parent) {
    auto* widget = placed(row, new ModelLineEdit(parent));
    widget->upDown = edit.upDown();
    if (row.kind == Kind::FlatEdit) {
        widget->setReadOnly(true);
        widget->setFocusPolicy(Qt::NoFocus);
        if (row.fill == Fill::ParentColor) {
            widget->setFrame(false);
            setColor(*widget, QPalette::Base, fillColor(row.fill, *widget));
        }
        setColor(*widget, QPalette::Text, colorOf(row.color, *widget));
    }
    // Every change that does not come from the model is the user's: typing, and also the text
    // an assistive technology writes, which textEdited would not report. A display takes none of
    // them and shows the model's text.
    connect(widget, &QLineEdit::textChanged, this, [&edit, widget](const QString& text) {
        if (!widget->isReadOnly()) edit.type(text.toStdString());
        syncEdit(edit, *widget);
    });
    widget->onClick = [&edit] { edit.click(); };
    if (edit.upDown()) {
        widget->onArrowKey = [&edit](Arrow arrow) {
            arrow == Arrow::Up ? edit.keyUp() : edit.keyDown();
        };
    }
    const SpokenResult* result = spokenResultOf(row.control);
    hook(edit, [this, &edit, widget, result] {
        if (!syncEdit(edit, *widget)) return;
        if (result)
            resultsTouched(result->page);
        else if (!widget->isReadOnly())
            inputTouched(*widget);
        // A new number from the arrows (or a handler): a reader speaks it as the spin box's
        // new value, as it does for Qt's own spin box. The user's typing is echoed as typed.
        if (widget->upDown) {
            QAccessibleValueChangeEvent event(widget, widget->upDown->value());
            QAccessible::updateAccessibility(&event);
        }
    });
    return widget;
}

QWidget* MainWindow::buildUpDown(const ControlLayout& row, UpDown& upDown, QWidget* parent) {
    auto* widget = placed(row, new UpDownWidget(parent));
    widget->onArrow = [&upDown](Arrow arrow) { arrow == Arrow::Up ? upDown.up() : upDown.down(); };
    return widget;
}

QWidget* MainWindow::buildComboBox(const ControlLayout& row, ComboBox& list, QWidget* parent) {
    auto* widget = placed(row, new ModelComboBox(parent));
    QStringList items;
    items.reserve(static_cast<qsizetype>(list.items().size()));
    for (const std::string& item : list.items()) items.append(QString::fromStdString(item));
    widget->addItems(items);
    widget->setMaxVisibleItems(list.dropDownCount());
    if (!list.hint().empty()) widget->setToolTip(QString::fromStdString(list.hint()));
    // Qt reports a pick by mouse, wheel or arrow key as activated; the program's own changes of
    // the position are mirrored with the signals blocked.
    connect(widget, &QComboBox::activated, this, [this, &list, widget](int index) {
        const bool stepped = widget->steppedByKey();
        const std::int32_t before = list.position();
        if (&list == &form_.LangBox) switching_ = LanguageSwitch{{}, false};
        list.pick(index);
        syncComboBox(list, *widget);
        sayPicked(list, *widget, stepped, before);
    });
    widget->onDropDown = [&list, widget] {
        list.dropDown();
        syncComboBox(list, *widget);
    };
    hook(list, [this, &list, widget] {
        if (widget->currentIndex() != list.position()) inputTouched(*widget);
        syncComboBox(list, *widget);
        // The names that no label gives follow the language picked here, and so do the spoken
        // forms of the captions that stay the same in both languages.
        if (&list == &form_.LangBox) {
            refreshSpokenTexts();
            refreshSpokenPageNames();
            for (const SpokenCaption& spoken : spokenCaptions)
                refreshSpokenNames(form_.*spoken.label);
        }
    });
    return widget;
}

QWidget* MainWindow::buildRadioButton(const ControlLayout& row, RadioButton& radio,
                                      QWidget* parent) {
    auto* widget = placed(row, new ModelRadioButton(parent));
    // The model pairs the buttons and decides; Qt only shows.
    widget->setAutoExclusive(false);
    connect(widget, &QAbstractButton::clicked, this, [&radio, widget] {
        radio.click();
        syncRadioButton(radio, *widget);
    });
    // An arrow key is a click on the other button of the pair, which then takes the focus as
    // the pair's one stop in the keyboard order.
    widget->onArrowKey = [this, &radio] {
        RadioButton* partner = radio.partner();
        if (!partner) return;
        partner->click();
        if (QWidget* other = widgetOf(*partner)) other->setFocus(Qt::TabFocusReason);
    };
    hook(radio, [this, &radio, widget] {
        if (radio.checked() && !widget->isChecked()) inputTouched(*widget);
        syncRadioButton(radio, *widget);
    });
    return widget;
}

QWidget* MainWindow::buildButton(const ControlLayout& row, Button& button, QWidget* parent) {
    auto* widget = placed(row, new QPushButton(parent));
    if (!row.color.windowText) setColor(*widget, QPalette::ButtonText, colorOf(row.color, *widget));
    TabSheet TForm1::* page = pageOf(row);
    connect(widget, &QAbstractButton::clicked, this, [this, &button, page] {
        button.click();
        // A key of a page with results: its display is said after every key, changed or not.
        if (pageHasResults(page)) resultsTouched(page);
    });
    hook(button, [this, &button, widget, &row] {
        const QString caption = literalCaption(button.caption());
        if (widget->text() != caption) widget->setText(caption);
        fitWidth(fonts_, *widget, qstring(button.caption()), row);
        setSpoken(*widget, Naming::Name, spokenButtonCaption(button.caption()));
    });
    return widget;
}

QWidget* MainWindow::buildMemo(const ControlLayout& row, const Memo& memo, QWidget* parent) {
    auto* widget =
        placed(row, row.kind == Kind::Memo ? new HelpText(parent) : new QPlainTextEdit(parent));
    widget->setReadOnly(true);
    widget->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setColor(*widget, QPalette::Base, fillColor(row.fill, *widget));
    if (row.kind == Kind::Memo) {
        widget->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        // Read-only: the Tab key moves on rather than being typed.
        widget->setTabChangesFocus(true);
        // The arrow keys move a caret through the text, as in a read-only memo on Windows, so
        // that it can be selected and copied from the keyboard and a screen reader reads it line
        // by line; without the caret they only scroll, and a reader hears nothing.
        widget->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    } else {
        widget->setFrameShape(QFrame::NoFrame);
        widget->setFocusPolicy(Qt::NoFocus);
        widget->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        widget->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        widget->document()->setDocumentMargin(1);
    }
    widget->setPlainText(QString::fromStdString(memo.text()));
    return widget;
}

void MainWindow::wireTimer() {
    Timer& timer = form_.Timer1;
    timer1_.setInterval(timer.interval());
    // Restarted after each tick, so that a tick whose handler opens a modal box never runs again
    // inside it.
    timer1_.setSingleShot(true);
    connect(&timer1_, &QTimer::timeout, this, &MainWindow::tick);
    // The first tick is the window's coming on screen (setVisible); only a timer started again
    // once the window is on screen ticks from the event loop.
    hook(timer, [this, &timer] {
        if (!timer.enabled())
            timer1_.stop();
        else if (shown_ && !timer1_.isActive())
            timer1_.start();
    });
}

void MainWindow::tick() {
    timer1_.stop();
    // The restore passes through several pages; only the one it ends on is built.
    ticking_ = true;
    form_.Timer1.tick();
    ticking_ = false;
    buildShownPage();
    if (form_.Timer1.enabled()) timer1_.start();
}

}  // namespace tolvane::view
