/*
 * Turns list positions into table values and copies list texts in row order, all three tables
 * sharing one bounds check and one text-copy template. A position outside a table gives no value.
 * Only the audio items change a text, for the surround list.
 */
#include "calc/tables.h"

namespace tolvane::calc {
namespace {

template <typename Table>
bool isRow(const Table& table, std::int32_t position) {
    // A negative position such as -1 fails before the cast, so it never becomes a large index.
    return position >= 0 && static_cast<std::size_t>(position) < table.size();
}

template <typename Table>
auto textsOf(const Table& table) {
    std::array<std::string_view, std::tuple_size_v<Table>> texts{};
    for (std::size_t i = 0; i < table.size(); ++i) texts[i] = table[i].text;
    return texts;
}

}  // namespace

std::array<std::string_view, AudioRateTable.size()> audioItems(AudioList list) {
    auto texts = textsOf(AudioRateTable);
    // Only the shown text changes; audioRate still gives this row's rate of 192.
    if (list == AudioList::Surround) texts[surroundRow] = surroundRowText;
    return texts;
}

std::optional<std::int32_t> audioRate(std::int32_t position) {
    if (!isRow(AudioRateTable, position)) return std::nullopt;
    return AudioRateTable[static_cast<std::size_t>(position)].kbps;
}

std::array<std::string_view, MediaPresetTable.size()> mediaItems() {
    return textsOf(MediaPresetTable);
}

std::optional<std::int32_t> presetSize(std::int32_t position) {
    if (!isRow(MediaPresetTable, position)) return std::nullopt;
    return MediaPresetTable[static_cast<std::size_t>(position)].megabytes;
}

std::array<std::string_view, AspectPresetTable.size()> aspectItems() {
    return textsOf(AspectPresetTable);
}

std::optional<AspectPreset> aspectPreset(std::int32_t position) {
    if (!isRow(AspectPresetTable, position)) return std::nullopt;
    return AspectPresetTable[static_cast<std::size_t>(position)];
}

}  // namespace tolvane::calc
