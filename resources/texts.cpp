/*
 * Passes shown texts through an optional translator, and fills numbered placeholders.
 */
#include "resources/texts.h"

namespace {
// Set once at start-up, before any other thread runs.
std::string (*g_translate)(const char*) = nullptr;
}  // namespace

std::string localText(const char* text)
{
    // A null text gives an empty string without reaching the translator.
    if (!text)
        return {};
    return g_translate ? g_translate(text) : std::string(text);
}

void setTextTranslator(std::string (*translate)(const char* text))
{
    g_translate = translate;
}

std::string fillIn(const std::string& pattern, std::initializer_list<std::string> arguments)
{
    std::string text;
    for (size_t i = 0; i < pattern.size(); ++i) {
        const char next = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
        const size_t n = size_t(next - '1');
        if (pattern[i] == '%' && next >= '1' && next <= '9' && n < arguments.size()) {
            text += *(arguments.begin() + n);
            ++i;
        } else {
            text += pattern[i];
        }
    }
    return text;
}
