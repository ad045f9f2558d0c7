#pragma once

// The window's fonts, each made once and kept: a QFont holds on to the face Qt loaded for it, so
// that measuring and drawing a text again looks nothing up. A new QFont for every measurement
// would go through the font cache each time, and now and then load the face anew.

#include <QFont>
#include <QFontMetrics>
#include <QString>
#include <QStringList>
#include <deque>
#include <optional>

#include "app/view/layout.h"

namespace tolvane::view {

// The window font at a style's pixel height. Liberation Sans has the metrics of the face the
// layout was measured with, and Cyrillic.
QFont fontFor(TextStyle style);

// Texts wider than their fixed box are drawn condensed rather than cut off, down to this much.
inline constexpr int narrowestStretch = 75;

class FontBook {
public:
    // The style's font, condensed to `stretch` percent of its width.
    QFont font(TextStyle style, int stretch = 100);

    // The font that draws `text` within `available` pixels: the style's own when the text fits,
    // else the widest condensed one that fits, but never narrower than `narrowest` percent.
    QFont fitting(const QString& text, int available, TextStyle style, int narrowest);

    // The same for one of the program's fixed captions, without measuring it: the few captions
    // that need condensing are listed with the spacing that fits them, and the others fit as they
    // are. The list was made in the window's usual face, drawn as it is drawn here; when the first
    // caption on it measures otherwise, every caption is measured as fitting() measures.
    QFont fittingCaption(const QString& text, int available, TextStyle style, int narrowest);
    bool captionListHolds();

private:
    struct Entry {
        TextStyle style;
        int stretch;
        QFont font;
        QFontMetrics metrics;
    };
    Entry& entry(TextStyle style, int stretch);

    // A few styles, a few stretches each; a deque keeps entries in place as it grows.
    std::deque<Entry> entries_;
    std::optional<bool> captionListHolds_;
};

}  // namespace tolvane::view
