#include "app/view/font_book.h"

#include <algorithm>

namespace tolvane::view {

QFont fontFor(TextStyle style) {
    // A QFont is only a description; the face behind it is loaded once by Qt's font cache.
    QFont font;
    // One face, not a list of stand-ins: given a list, Qt asks fontconfig for the fallback faces of
    // each script it loads the face for, at once, though this face draws every character the
    // window shows (a character it lacked would still find a fallback when met). Where Liberation
    // Sans is missing, fontconfig puts in its metric-compatible aliases, Arimo or Arial, or else
    // the nearest sans-serif face.
    font.setFamily(QStringLiteral("Liberation Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(style.pixelSize);
    font.setBold(style.bold);
    font.setUnderline(style.underline);
    return font;
}

FontBook::Entry& FontBook::entry(TextStyle style, int stretch) {
    const auto found = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) {
        return e.style == style && e.stretch == stretch;
    });
    if (found != entries_.end()) return *found;
    QFont font = fontFor(style);
    // Narrower spacing rather than narrower glyphs: the same face serves, with no second one to
    // load for a text that is a pixel or two too wide.
    if (stretch != 100) font.setLetterSpacing(QFont::PercentageSpacing, stretch);
    return entries_.emplace_back(Entry{style, stretch, font, QFontMetrics(font)});
}

QFont FontBook::font(TextStyle style, int stretch) { return entry(style, stretch).font; }

QFont FontBook::fitting(const QString& text, int available, TextStyle style, int narrowest) {
    const Entry& natural = entry(style, 100);
    const int width = natural.metrics.horizontalAdvance(text);
    if (width <= available || available <= 0) return natural.font;
    // Widths shrink nearly in proportion to the stretch; rounding may cost a step or two more.
    for (int stretch = std::max(narrowest, 100 * available / width);; --stretch) {
        const Entry& condensed = entry(style, stretch);
        if (stretch <= narrowest || condensed.metrics.horizontalAdvance(text) <= available)
            return condensed.font;
    }
}

}  // namespace tolvane::view
