#pragma once

// The captions that follow the interface language, in the order they are applied.

#include <array>
#include <optional>
#include <string_view>

namespace tolvane::lang {

enum class Language { Russian = 0, English = 1 };

struct CaptionRow {
    std::string_view control;
    std::string_view russian;  // UTF-8
    std::string_view english;

    constexpr std::string_view text(Language language) const {
        return language == Language::Russian ? russian : english;
    }
};

// The language library knows no form: each row names its control, and the form pairs the rows
// with its controls where the compiler can check the names.
inline constexpr std::array<CaptionRow, 24> CaptionTable{{
    {"Label1", "Введите длину фильма (мин):", "Input Length Video (minutes):"},
    {"Label2", "Введ. поток Аудио:", "Input Sound Rate:"},
    {"Label3", "Введ. поток Аудио 2:", "Input Sound Rate 2:"},
    {"Label14", "Введ. поток Аудио 3:", "Input Sound Rate 3:"},
    {"Label20", "Введ. поток Аудио 2:", "Input Sound Rate 2:"},
    {"Label21", "Введ. поток Аудио 3:", "Input Sound Rate 3:"},
    {"Label4", "Устан. DivX битрейт:", "Set Video DivX Bitrate :"},
    {"Label5", "Введите длину фильма (мин):", "Input Length Video (minutes):"},
    {"Label6", "Введ. поток Аудио:", "Input Sound Rate :"},
    {"Label7", "Введите DivX Битрейт (Kbit/s):", "Input DivX Bitrate (Kbit/s) :"},
    {"Label8", "Необход. Диск. Место:", "Need HDD Space :"},
    {"Label11", "Введите ширину кадра:", "Input width frame:"},
    {"Label12", "Необход. высота кадра:", "Set height frame:"},
    {"Label16", "Ближ. правильная высота:", "Nearest right height:"},
    {"Label17", "Другой:", "Custom:"},
    {"FrameF", "Размер кадра (ш/в):", "Aspect Ratios (w/h):"},
    {"Label15", "Место (Mb):", "Input Space (Mb):"},
    {"ExitProg", "= Пока! =", "= See You! ="},
    {"TabSheet1", "Битрейт", "VideoRate"},
    {"TabSheet2", "Диск.Место", "DiskSpace"},
    {"TabSheet3", "Проп.Кальк", "Prop.Calc"},
    {"TabSheet4", "Кто?", "About"},
    {"TabSheet5", "Кальк!", "Calc!"},
    {"TabSheet6", "Хэлп", "Help"},
}};

// The language of a LangBox position: 0 Russian, 1 English, none otherwise.
std::optional<Language> languageAt(int position);

}  // namespace tolvane::lang
