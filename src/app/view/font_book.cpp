#include "app/view/font_book.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace tolvane::view {

namespace {

struct CondensedCaption {
    TextStyle style;
    int available;
    int naturalWidth;
    int stretch;
    std::u16string_view text;
};

// The fixed captions, in any language, that are wider than their box in Liberation Sans, each
// with its width there and the widest spacing that fits it; window_test checks the list against
// measuring every caption.
constexpr std::array condensedCaptions{
    CondensedCaption{windowFont, 104, 105, 99, u"Введ. поток Аудио 2:"},
    CondensedCaption{windowFont, 104, 105, 99, u"Введ. поток Аудио 3:"},
};

QStringView view(std::u16string_view text) {
    return {text.data(), static_cast<qsizetype>(text.size())};
}

}  // namespace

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

bool FontBook::captionListHolds() {
    if (!captionListHolds_) {
        const CondensedCaption& witness = condensedCaptions.front();
        const QString text = view(witness.text).toString();
        captionListHolds_ =
            entry(witness.style, 100).metrics.horizontalAdvance(text) == witness.naturalWidth;
    }
    return *captionListHolds_;
}

QFont FontBook::fittingCaption(const QString& text, int available, TextStyle style, int narrowest) {
    if (!captionListHolds()) return fitting(text, available, style, narrowest);
    for (const CondensedCaption& caption : condensedCaptions) {
        if (caption.style == style && caption.available == available && view(caption.text) == text)
            return font(style, caption.stretch);
    }
    return font(style);
}

}  // namespace tolvane::view
