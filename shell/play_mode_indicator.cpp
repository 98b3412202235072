#include "shell/play_mode_indicator.h"

#include "playlist/playlist_window.h"
#include "resources/resource_ids.h"
#include "resources/texts.h"

#include <algorithm>
#include <vector>

namespace {

// Wide enough for every symbol at once, in dialog units.
constexpr LONG INDICATOR_WIDTH_DU = 24;

std::string joined(const std::vector<std::string>& parts, const char* between)
{
    std::string text;
    for (const std::string& part : parts)
        text += (text.empty() ? "" : between) + part;
    return text;
}

void showModes(const TransportState& state)
{
    const HWND indicator = WinWindowFromID(hwndMain, ID_PLAYMODES);
    if (!indicator)
        return;
    const std::string symbols = playModeSymbols(state.loop, state.shuffle);
    WinSetWindowText(indicator, symbols.c_str());
    pmSetAccessibleName(indicator, playModeWords(state.loop, state.shuffle).c_str());
    WinSetWindowPos(indicator, NULLHANDLE, 0, 0, 0, 0, symbols.empty() ? SWP_HIDE : SWP_SHOW);
}

}  // namespace

std::string playModeSymbols(LoopMode loop, bool shuffle)
{
    std::vector<std::string> parts;
    if (loop == LoopMode::Playlist)
        parts.emplace_back("\u21bb");
    if (loop == LoopMode::Track)
        parts.emplace_back("\u21bb1");
    if (shuffle)
        parts.emplace_back("\u21c4");
    return joined(parts, " ");
}

std::string playModeWords(LoopMode loop, bool shuffle)
{
    std::vector<std::string> parts;
    if (loop == LoopMode::Playlist)
        parts.push_back(localText(QT_TRANSLATE_NOOP("Quaverly", "Repeat list")));
    if (loop == LoopMode::Track)
        parts.push_back(localText(QT_TRANSLATE_NOOP("Quaverly", "Repeat track")));
    if (shuffle)
        parts.push_back(localText(QT_TRANSLATE_NOOP("Quaverly", "Shuffle")));
    return joined(parts, ", ");
}

void createPlayModeIndicator(HWND dialog)
{
    SWP status{};
    if (!WinQueryWindowPos(WinWindowFromID(dialog, ID_STATUS), &status))
        return;
    POINTL width{INDICATOR_WIDTH_DU, 0};
    WinMapDlgPoints(dialog, &width, 1, TRUE);
    const LONG cx = std::min(width.x, status.cx);
    WinCreateWindow(dialog, WC_STATIC, "", SS_TEXT | DT_RIGHT, status.x + status.cx - cx, status.y, cx,
                    status.cy, dialog, HWND_TOP, ID_PLAYMODES, nullptr, nullptr);
    static bool subscribed = false;
    if (!subscribed) {
        subscribeTransport(showModes);
        subscribed = true;
    }
    showModes(transportState());
}
