/*
 * Keeps the main dialog's play-mode indicator in step with the transport record.
 * startPlayModeIndicator subscribes showModes once and draws the current state, and every later
 * transport change redraws it. playModeSymbols and playModeWords build the shown text and the
 * spoken name from the same modes.
 */
#include "shell/play_mode_indicator.h"

#include "playlist/playlist_window.h"
#include "resources/resource_ids.h"
#include "resources/texts.h"

#include <vector>

namespace {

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
    // Only visibility is asked for, so the indicator is hidden while no mode is on.
    WinSetWindowPos(indicator, NULLHANDLE, 0, 0, 0, 0, symbols.empty() ? SWP_HIDE : SWP_SHOW);
}

}  // namespace

std::string playModeSymbols(LoopMode loop, bool shuffle)
{
    std::vector<std::string> parts;
    // A loop mode is one value, so at most one loop symbol shows; Track with shuffle gives "↻1 ⇄".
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

void startPlayModeIndicator(HWND dialog)
{
    if (!WinWindowFromID(dialog, ID_PLAYMODES))
        return;
    // A second start does not subscribe showModes again; the draw below still runs each time.
    static bool subscribed = false;
    if (!subscribed) {
        subscribeTransport(showModes);
        subscribed = true;
    }
    showModes(transportState());
}
