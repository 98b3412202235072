// Presentation-parameter fonts, "size.Face[ Bold][ Italic]", on this host's fonts.
#pragma once

#include <string>

namespace pm {

struct FontRequest {
    int pointSize = 0;
    std::string face;
    bool bold = false;
    bool italic = false;
    bool serif = false;  // the face maps to a serif family
};

// Parses the text; false when it does not have the "size.Face" form.
bool parseFontNameSize(const std::string& text, FontRequest& request);

}  // namespace pm
