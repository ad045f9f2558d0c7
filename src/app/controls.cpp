/*
 * Every user verb here runs through EventHost::guard, which catches only tolvane::Error and hands
 * the boxText of its message to the sink, so any other exception still leaves the event and its
 * caller. Setters compare first and call viewUpdate only on a real change. Edit::type guards
 * setText, which guards onChange again, so an error of a change handler is reported at the inner
 * guard and the typing goes on.
 */
#include "app/controls.h"

#include <algorithm>
#include <string>

#include "base/error.h"
#include "calc/numbers.h"

namespace tolvane {

void EventHost::guard(const std::function<void()>& event) {
    try {
        event();
    } catch (const Error& error) {
        report(error);
    }
}

void EventHost::report(const Error& error) {
    // With no sink the error is dropped without a trace.
    if (sink_) sink_(boxText(error.what()));
}

// Linear search in creation order: with duplicate names the first control wins; nullptr when none
// matches.
Control* EventHost::find(std::string_view name) const {
    for (Control* control : controls_) {
        if (control->name() == name) return control;
    }
    return nullptr;
}

void Captioned::setCaption(std::string_view caption) {
    if (caption_ == caption) return;
    caption_ = caption;
    viewUpdate();
}

void Clickable::click() {
    clickHost_.guard([this] {
        if (onClick) onClick();
    });
}

void Label::setColor(Color color) {
    if (color_ == color) return;
    color_ = color;
    viewUpdate();
}

void Edit::setText(std::string_view text) {
    if (text_ == text) return;
    text_ = text;
    viewUpdate();
    // The view is told before the handler runs, and the handler's own guard keeps its error from
    // reaching the code that set the text.
    if (onChange) host_.guard(onChange);
}

void Edit::type(std::string_view text) {
    // A read-only edit ignores typing before any guard, so nothing is raised.
    if (readOnly_) return;
    host_.guard([&] { setText(text); });
}

void Edit::keyUp() {
    if (upDown_) upDown_->up();
}

void Edit::keyDown() {
    if (upDown_) upDown_->down();
}

UpDown::UpDown(EventHost& host, std::string_view name, Edit& buddy, std::int32_t min,
               std::int32_t max, std::int32_t step, std::int32_t position)
    : Control(host, name), buddy_(buddy), min_(min), max_(max), step_(step), position_(position) {
    // The edit keeps one up-down; a second UpDown built on the same edit replaces the link.
    buddy_.upDown_ = this;
}

std::int32_t UpDown::value() const {
    try {
        return calc::parseInteger(buddy_.text());
    } catch (const Error&) {
        return position_;
    }
}

void UpDown::arrow(Arrow direction) {
    host_.guard([this, direction] {
        // Sixty-four bits keep start plus step from overflowing, e.g. 2147483647 + 1 becomes
        // 2147483648 before the clamp brings it back to max.
        const std::int64_t start = value();
        const std::int64_t delta = direction == Arrow::Up ? step_ : -std::int64_t{step_};
        std::int64_t next = std::clamp<std::int64_t>(start + delta, min_, max_);
        // Never past the range, never a jump from one end to the other, and never a move against
        // the arrow (a number typed beyond the range stays until an arrow leads back into it).
        if ((direction == Arrow::Up && next < start) || (direction == Arrow::Down && next > start))
            next = start;
        // With min 0, max 10 and 15 typed, Up clamps to 10 < 15, so next stays 15: the position is
        // not stored, the unchanged text raises no change, yet click still follows.
        if (next >= min_ && next <= max_) position_ = static_cast<std::int32_t>(next);
        buddy_.setText(std::to_string(next));
        viewUpdate();
        if (onClick) onClick(direction);
    });
}

void ComboBox::setPosition(std::int32_t position) {
    const bool inside = position >= 0 && static_cast<std::size_t>(position) < items_.size();
    const std::int32_t next = inside ? position : -1;
    if (position_ == next) return;
    position_ = next;
    viewUpdate();
}

void ComboBox::pick(std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= items_.size()) return;
    host_.guard([this, index] {
        setPosition(index);
        // Both handlers share one guard, so an error in onClick skips onChange.
        if (onClick) onClick();
        if (onChange) onChange();
    });
}

void ComboBox::dropDown() {
    host_.guard([this] {
        if (onDropDown) onDropDown();
    });
}

void RadioButton::pair(RadioButton& a, RadioButton& b) {
    a.partner_ = &b;
    b.partner_ = &a;
}

void RadioButton::select() {
    if (checked_) return;
    if (partner_ && partner_->checked_) {
        // The partner is cleared without its onClick.
        partner_->checked_ = false;
        partner_->viewUpdate();
    }
    checked_ = true;
    viewUpdate();
    // Not guarded here; only click wraps select.
    if (onClick) onClick();
}

void RadioButton::click() {
    host_.guard([this] { select(); });
}

int PageControl::activeIndex() const {
    const auto it = std::find(pages_.begin(), pages_.end(), active_);
    // An active page missing from pages_ gives pages_.size().
    return static_cast<int>(it - pages_.begin());
}

void PageControl::setActivePage(TabSheet& page) {
    if (active_ == &page) return;
    active_ = &page;
    viewUpdate();
}

void PageControl::selectIndex(int index) {
    if (index >= 0 && static_cast<std::size_t>(index) < pages_.size())
        setActivePage(*pages_[index]);
}

void Timer::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    viewUpdate();
}

void Timer::tick() {
    if (!enabled_) return;
    host_.guard([this] {
        if (onTimer) onTimer();
    });
}

}  // namespace tolvane
