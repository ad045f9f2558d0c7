#pragma once

// The toolkit-free controls of the form model. Each holds its value and raises its events exactly
// as the program's handlers expect:
//
//  - an edit raises change only when its text really changes, at once, nested in the code that set
//    it, and that change is guarded on its own (its error is shown and the setter goes on);
//  - a list set by the program raises nothing; a user pick raises click, then change; opening the
//    list raises drop-down before the items show;
//  - a radio button raises click when it becomes selected, by the user or the program, never when
//    it already was; its partner is cleared silently; the click raised by a program selection is
//    not guarded, so its error ends the selecting handler too;
//  - an up-down steps from its edit's number within its range, writes the number into the edit
//    (whose change runs first) and then raises its own click.
//
// Program-side setters (setText, setPosition, select, ...) and user-side verbs (type, pick, click,
// dropDown, up, down, ...) are distinct calls. Every user verb is one guarded event.
//
// A view mirrors a control through onViewUpdate, which the control calls after its visible state
// changed. The model never waits for the view and never reads from it.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane {

class Error;
class Control;

// Receives the error box text of every error that reaches a guard.
using ErrorSink = std::function<void(const std::string&)>;

// Runs events and hands their errors to the sink; knows every control of its form by name.
class EventHost {
public:
    explicit EventHost(ErrorSink sink) : sink_(std::move(sink)) {}
    EventHost(const EventHost&) = delete;
    EventHost& operator=(const EventHost&) = delete;

    // Runs one event: a tolvane::Error that escapes it is reported and goes no further.
    void guard(const std::function<void()>& event);
    void report(const Error& error);

    void add(Control* control) { controls_.push_back(control); }
    Control* find(std::string_view name) const;
    const std::vector<Control*>& controls() const { return controls_; }

private:
    ErrorSink sink_;
    std::vector<Control*> controls_;
};

struct Color {
    std::uint8_t red = 0, green = 0, blue = 0;
    // The desktop's window-text colour rather than a fixed one.
    bool windowText = false;

    static constexpr Color rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        return {r, g, b, false};
    }
    static constexpr Color systemWindowText() { return {0, 0, 0, true}; }
    friend constexpr bool operator==(const Color&, const Color&) = default;
};

namespace colors {
inline constexpr Color black = Color::rgb(0, 0, 0);
inline constexpr Color red = Color::rgb(255, 0, 0);
inline constexpr Color blue = Color::rgb(0, 0, 255);
inline constexpr Color navy = Color::rgb(0, 0, 128);
inline constexpr Color lime = Color::rgb(0, 255, 0);
inline constexpr Color green = Color::rgb(0, 128, 0);
inline constexpr Color maroon = Color::rgb(128, 0, 0);
inline constexpr Color grey = Color::rgb(128, 128, 128);
inline constexpr Color windowText = Color::systemWindowText();
}  // namespace colors

class Control {
public:
    Control(EventHost& host, std::string_view name) : host_(host), name_(name) { host.add(this); }
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;
    virtual ~Control() = default;

    std::string_view name() const { return name_; }

    // Set by a view; called whenever something the view shows has changed.
    std::function<void()> onViewUpdate;

protected:
    void viewUpdate() const {
        if (onViewUpdate) onViewUpdate();
    }
    EventHost& host_;

private:
    std::string_view name_;
};

// A control that shows a caption: labels, buttons and the tab pages. Setting the caption raises
// nothing; the language switch writes every caption through this one face.
class Captioned : public Control {
public:
    const std::string& caption() const { return caption_; }
    void setCaption(std::string_view caption);

protected:
    Captioned(EventHost& host, std::string_view name, std::string_view caption)
        : Control(host, name), caption_(caption) {}

private:
    std::string caption_;
};

// A control whose mouse click is one guarded event: labels, buttons, pictures and edits. Beside
// Control rather than below it, since a label is both captioned and clickable and yet one control;
// a picture is clickable without a caption, a tab page captioned without a click.
class Clickable {
public:
    void click();  // user: a mouse click
    std::function<void()> onClick;

protected:
    explicit Clickable(EventHost& host) : clickHost_(host) {}
    ~Clickable() = default;

private:
    EventHost& clickHost_;
};

class Label : public Captioned, public Clickable {
public:
    Label(EventHost& host, std::string_view name, std::string_view caption,
          Color color = colors::windowText)
        : Captioned(host, name, caption), Clickable(host), color_(color) {}

    Color color() const { return color_; }
    void setColor(Color color);

private:
    Color color_;
};

class UpDown;

class Edit : public Control, public Clickable {
public:
    Edit(EventHost& host, std::string_view name, std::string_view text)
        : Control(host, name), Clickable(host), text_(text) {}

    const std::string& text() const { return text_; }
    // Program: a different text raises change at once, guarded on its own; the same text does
    // nothing at all.
    void setText(std::string_view text);

    // User: the user's editing left the edit holding text.
    void type(std::string_view text);
    // User: the up and down arrow keys while the edit has the focus act on its up-down.
    void keyUp();
    void keyDown();

    bool readOnly() const { return readOnly_; }
    void setReadOnly(bool readOnly) { readOnly_ = readOnly; }
    UpDown* upDown() const { return upDown_; }

    std::function<void()> onChange;

private:
    friend class UpDown;
    std::string text_;
    bool readOnly_ = false;
    UpDown* upDown_ = nullptr;
};

enum class Arrow { Up, Down };

class UpDown : public Control {
public:
    UpDown(EventHost& host, std::string_view name, Edit& buddy, std::int32_t min, std::int32_t max,
           std::int32_t step, std::int32_t position);

    // User: the arrows. Each steps from the edit's number, writes it into the edit (its change
    // runs first) and then raises click.
    void up() { arrow(Arrow::Up); }
    void down() { arrow(Arrow::Down); }

    std::int32_t min() const { return min_; }
    std::int32_t max() const { return max_; }
    std::int32_t step() const { return step_; }
    std::int32_t position() const { return position_; }
    // The number the next arrow starts from: the edit's number, or, when the edit holds none,
    // where the arrows last left it.
    std::int32_t value() const;
    Edit& buddy() const { return buddy_; }

    std::function<void(Arrow)> onClick;

private:
    void arrow(Arrow direction);
    Edit& buddy_;
    std::int32_t min_, max_, step_, position_;
};

class ComboBox : public Control {
public:
    ComboBox(EventHost& host, std::string_view name, std::vector<std::string> items,
             int dropDownCount = 8, std::string_view hint = {})
        : Control(host, name),
          items_(std::move(items)),
          dropDownCount_(dropDownCount),
          hint_(hint) {}

    const std::vector<std::string>& items() const { return items_; }
    // 0-based, -1 when no item is selected.
    std::int32_t position() const { return position_; }
    // Program: raises nothing; a position outside the list leaves no item selected.
    void setPosition(std::int32_t position);

    // User: picks an item (click, then change); an index outside the list does nothing.
    void pick(std::int32_t index);
    // User: opens the list; drop-down is raised before the items show.
    void dropDown();

    int dropDownCount() const { return dropDownCount_; }
    const std::string& hint() const { return hint_; }

    std::function<void()> onClick;
    std::function<void()> onChange;
    std::function<void()> onDropDown;

private:
    std::vector<std::string> items_;
    std::int32_t position_ = -1;
    int dropDownCount_;
    std::string hint_;
};

class RadioButton : public Control {
public:
    RadioButton(EventHost& host, std::string_view name, bool checked)
        : Control(host, name), checked_(checked) {}

    // Pairs two buttons; at most one of them is selected.
    static void pair(RadioButton& a, RadioButton& b);

    bool checked() const { return checked_; }
    RadioButton* partner() const { return partner_; }
    // Program: selecting an unselected button clears its partner silently and raises click,
    // unguarded: an error of the click handler ends the caller too.
    void select();
    // User: a click on the button.
    void click();

    std::function<void()> onClick;

private:
    bool checked_;
    RadioButton* partner_ = nullptr;
};

class Button : public Captioned, public Clickable {
public:
    Button(EventHost& host, std::string_view name, std::string_view caption)
        : Captioned(host, name, caption), Clickable(host) {}
};

class Image : public Control, public Clickable {
public:
    Image(EventHost& host, std::string_view name) : Control(host, name), Clickable(host) {}
};

// Decoration only: bevels, the group box. Present so that every control of the window has its
// name in the model.
class Decoration : public Control {
public:
    using Control::Control;
};

class Memo : public Control {
public:
    Memo(EventHost& host, std::string_view name, std::string_view text)
        : Control(host, name), text_(text) {}
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

class TabSheet : public Captioned {
public:
    TabSheet(EventHost& host, std::string_view name, std::string_view caption)
        : Captioned(host, name, caption) {}
};

class PageControl : public Control {
public:
    PageControl(EventHost& host, std::string_view name, std::vector<TabSheet*> pages,
                TabSheet& active)
        : Control(host, name), pages_(std::move(pages)), active_(&active) {}

    const std::vector<TabSheet*>& pages() const { return pages_; }
    TabSheet& activePage() const { return *active_; }
    int activeIndex() const;
    // Program or user: showing a page raises nothing.
    void setActivePage(TabSheet& page);
    void selectIndex(int index);

private:
    std::vector<TabSheet*> pages_;
    TabSheet* active_;
};

class Timer : public Control {
public:
    Timer(EventHost& host, std::string_view name, int intervalMs, bool enabled)
        : Control(host, name), intervalMs_(intervalMs), enabled_(enabled) {}

    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    int interval() const { return intervalMs_; }

    // The clock: one tick, guarded, and only while the timer runs.
    void tick();
    std::function<void()> onTimer;

private:
    int intervalMs_;
    bool enabled_;
};

}  // namespace tolvane
